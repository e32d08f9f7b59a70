# The tray icon layer: our own XEmbed icon on X11 trays, the desktop's tray icon elsewhere.
add_library(tovra_status_icon STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../platform/status_icon.h ${CMAKE_CURRENT_LIST_DIR}/../platform/status_icon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../platform/status_icon_fake.h
    ${CMAKE_CURRENT_LIST_DIR}/../platform/xembed_tray_icon.h ${CMAKE_CURRENT_LIST_DIR}/../platform/xembed_tray_icon.cpp
)
target_link_libraries(tovra_status_icon PUBLIC Qt6::Widgets PRIVATE PkgConfig::XCB)

# The window registry, the main menu and the tray icon's controller.
add_library(tovra_shell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/app_windows.h ${CMAKE_CURRENT_LIST_DIR}/app_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_menu.h ${CMAKE_CURRENT_LIST_DIR}/main_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_item_controller.h ${CMAKE_CURRENT_LIST_DIR}/status_item_controller.cpp
)
target_link_libraries(tovra_shell PUBLIC tovra_status_icon tovra_shortcuts tovra_rich_text_editor Qt6::Widgets)
