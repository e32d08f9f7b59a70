# Shortcuts, global hot keys, the settings model and launch at login (no widgets but the offer).
add_library(tovra_shortcuts STATIC
    ${CMAKE_CURRENT_LIST_DIR}/shortcut.h ${CMAKE_CURRENT_LIST_DIR}/shortcut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hot_key.h ${CMAKE_CURRENT_LIST_DIR}/hot_key.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_settings.h ${CMAKE_CURRENT_LIST_DIR}/app_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../platform/key_positions.h ${CMAKE_CURRENT_LIST_DIR}/../platform/key_positions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../platform/hot_key_center.h ${CMAKE_CURRENT_LIST_DIR}/../platform/hot_key_center.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../platform/x11_hot_key_center.h ${CMAKE_CURRENT_LIST_DIR}/../platform/x11_hot_key_center.cpp
)
target_link_libraries(tovra_shortcuts PUBLIC tovra_platform Qt6::Core Qt6::Gui PRIVATE PkgConfig::XCB)

# The Settings window's content, the shortcut recorder and the login item with its offer.
add_library(tovra_settings_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/login_item.h ${CMAKE_CURRENT_LIST_DIR}/login_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shortcut_recorder.h ${CMAKE_CURRENT_LIST_DIR}/shortcut_recorder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_view.h ${CMAKE_CURRENT_LIST_DIR}/settings_view.cpp
)
target_link_libraries(tovra_settings_ui PUBLIC tovra_shortcuts Qt6::Widgets)
