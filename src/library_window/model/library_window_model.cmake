# The Library window's widget-free models.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_library_window_model STATIC ${sources})
target_link_libraries(tovra_library_window_model PUBLIC tovra_library Qt6::Core Qt6::Gui)
