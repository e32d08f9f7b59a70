# Items, the store and item actions; no widgets.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_library STATIC ${sources})
target_link_libraries(tovra_library PUBLIC tovra_richtext tovra_platform Qt6::Core Qt6::Gui PRIVATE tovra_library_memory SQLiteCpp)
