# The X11 side of the seams (global keys, window activation, the pointer, the compositor, the tray
# icon); the app installs it, nothing else links it.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_platform_x11 STATIC ${sources})
target_link_libraries(tovra_platform_x11 PUBLIC tovra_platform Qt6::Widgets PRIVATE PkgConfig::XCB PkgConfig::X11)
