tovra_add_test(status_item_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_item_test.cpp LIBS tovra_shell)
tovra_add_test(app_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_windows_test.cpp LIBS tovra_shell)
tovra_add_test(main_menu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_menu_test.cpp LIBS tovra_shell)

# End to end: the tray icon under Xvfb with openbox and trayer.
add_executable(tray_probe ${CMAKE_CURRENT_LIST_DIR}/../e2e/tray_probe.cpp)
target_link_libraries(tray_probe PRIVATE tovra_shell)
add_test(NAME tray_e2e
    COMMAND dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp"
            bash ${CMAKE_CURRENT_LIST_DIR}/../e2e/tray_e2e.sh $<TARGET_FILE:tray_probe> ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(tray_e2e PROPERTIES LABELS e2e TIMEOUT 120)
