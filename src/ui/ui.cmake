# The one dark look: palette, fonts, buttons, icons, shared widgets, the rich-text editor.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_ui STATIC ${sources})
target_link_libraries(tovra_ui PUBLIC tovra_library tovra_richtext tovra_platform Qt6::Widgets)
