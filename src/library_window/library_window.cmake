# The Library window: card grid, detail pane and their view.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_library_window STATIC ${sources})
target_link_libraries(tovra_library_window PUBLIC tovra_library_window_model tovra_ui tovra_library Qt6::Widgets)
