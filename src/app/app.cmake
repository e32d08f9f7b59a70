add_library(tovra_app STATIC
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate.h ${CMAKE_CURRENT_LIST_DIR}/app_delegate.cpp
)
target_link_libraries(tovra_app PUBLIC tovra_shell tovra_settings_ui tovra_shortcuts tovra_popup
    tovra_library_window tovra_library tovra_platform Qt6::Widgets)

add_executable(tovra ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tovra PRIVATE tovra_app)
set_target_properties(tovra PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
install(TARGETS tovra RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tovra.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tovra.svg DESTINATION share/icons/hicolor/scalable/apps)
