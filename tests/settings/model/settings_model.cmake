tovra_add_test(shortcut_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcut_test.cpp LIBS tovra_settings_model)
tovra_add_test(hot_key_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hot_key_test.cpp LIBS tovra_settings_model)
tovra_add_test(app_settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_settings_test.cpp LIBS tovra_settings_model)

# End-to-end: real X grabs under Xvfb, driven by xdotool.
add_executable(hot_key_probe ${CMAKE_CURRENT_LIST_DIR}/hot_key_probe.cpp)
target_link_libraries(hot_key_probe PRIVATE tovra_settings_model tovra_platform_x11 Qt6::Gui PkgConfig::XCB)
add_test(NAME e2e_hot_keys
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/under_xvfb.sh
            bash ${CMAKE_SOURCE_DIR}/tests/e2e/hot_keys.sh $<TARGET_FILE:hot_key_probe>)
set_tests_properties(e2e_hot_keys PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
