# The popup's item form in the real program under a virtual X server.
add_test(NAME form_e2e
    COMMAND dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp"
            bash ${CMAKE_CURRENT_LIST_DIR}/form.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(form_e2e PROPERTIES LABELS e2e TIMEOUT 60 RUN_SERIAL TRUE)
