# The Settings window, the shortcut recorder and launch at login.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_settings STATIC ${sources})
target_link_libraries(tovra_settings PUBLIC tovra_settings_model tovra_ui Qt6::Widgets)
