# Start-up, the window registry, the main menu and the tray icon controller.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
add_library(tovra_app STATIC ${sources})
target_link_libraries(tovra_app PUBLIC tovra_popup tovra_library_window tovra_settings tovra_settings_model tovra_library tovra_platform_x11 tovra_platform Qt6::Widgets)

add_executable(tovra ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/app.qrc)
target_link_libraries(tovra PRIVATE tovra_app)
target_compile_definitions(tovra PRIVATE TOVRA_VERSION="${PROJECT_VERSION}")
set_target_properties(tovra PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Installed without debug information unless this is a debug build (`--strip` does it always).
install(CODE "if(NOT CMAKE_INSTALL_CONFIG_NAME MATCHES \"^(Debug|RelWithDebInfo)$\")\n  set(CMAKE_INSTALL_DO_STRIP TRUE)\nendif()")
install(TARGETS tovra RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tovra.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tovra.svg ${CMAKE_SOURCE_DIR}/packaging/tovra-symbolic.svg
        DESTINATION share/icons/hicolor/scalable/apps)
