# The clipboard seen by a real X11 client (Xvfb + xclip); skipped where those are missing.
add_executable(clipboard_e2e_helper ${CMAKE_CURRENT_LIST_DIR}/clipboard_helper.cpp)
target_link_libraries(clipboard_e2e_helper PRIVATE tovra_library Qt6::Gui)
add_test(NAME library_clipboard_e2e
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/clipboard.sh $<TARGET_FILE:clipboard_e2e_helper>)
set_tests_properties(library_clipboard_e2e PROPERTIES LABELS e2e TIMEOUT 60 SKIP_RETURN_CODE 77)
