add_test(NAME app_e2e
    COMMAND dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp"
            bash ${CMAKE_CURRENT_LIST_DIR}/app.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(app_e2e PROPERTIES LABELS e2e TIMEOUT 240 RUN_SERIAL TRUE)
