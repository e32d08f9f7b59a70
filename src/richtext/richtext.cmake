# RTF and HTML conversions and list markers over QTextDocument; QtGui only.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_richtext STATIC ${sources})
target_link_libraries(tovra_richtext PUBLIC Qt6::Gui)
