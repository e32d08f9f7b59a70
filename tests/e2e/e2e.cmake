# Every entry runs through under_xvfb.sh, and every script exits with 77 where a tool it needs is
# missing: ctest then counts the test as skipped, never as passed.
set(tovra_xvfb bash ${CMAKE_CURRENT_LIST_DIR}/under_xvfb.sh)
set(tovra_e2e_skip 77)

add_test(NAME app_e2e COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/app.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(app_e2e PROPERTIES LABELS e2e TIMEOUT 240 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# The popup's item form in the real program.
add_test(NAME form_e2e COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/form.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(form_e2e PROPERTIES LABELS e2e TIMEOUT 60 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# The popup's window in the real program: moved by its header, a quick preview, a drop from
# another program.
add_executable(drag_source ${CMAKE_CURRENT_LIST_DIR}/drag_source.cpp)
target_link_libraries(drag_source PRIVATE Qt6::Widgets)
add_test(NAME popup_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/popup.sh $<TARGET_FILE:tovra> $<TARGET_FILE:drag_source> ${CMAKE_BINARY_DIR})
set_tests_properties(popup_e2e PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# The clipboard seen by a real X11 client (Xvfb + xclip); skipped where those are missing. Then
# Tovra's "Add from Clipboard" with an owner that trickles its data.
add_executable(clipboard_e2e_helper ${CMAKE_CURRENT_LIST_DIR}/clipboard_helper.cpp)
target_link_libraries(clipboard_e2e_helper PRIVATE tovra_library Qt6::Gui)
add_test(NAME library_clipboard_e2e
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/clipboard.sh $<TARGET_FILE:clipboard_e2e_helper> $<TARGET_FILE:tovra>
            $<TARGET_FILE:clipboard_source> ${CMAKE_BINARY_DIR})
set_tests_properties(library_clipboard_e2e PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# The tray icon under openbox and trayer, then in a tray that offers an ARGB visual.
add_executable(tray_probe ${CMAKE_CURRENT_LIST_DIR}/tray_probe.cpp)
target_link_libraries(tray_probe PRIVATE tovra_app)
add_executable(argb_tray ${CMAKE_CURRENT_LIST_DIR}/argb_tray.cpp)
target_link_libraries(argb_tray PRIVATE PkgConfig::XCB)
add_test(NAME tray_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/tray_e2e.sh $<TARGET_FILE:tray_probe> ${CMAKE_CURRENT_BINARY_DIR}
            $<TARGET_FILE:argb_tray>)
set_tests_properties(tray_e2e PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE ${tovra_e2e_skip})

# The tray icon as a StatusNotifierItem, read over D-Bus by a watcher as a panel reads it.
add_executable(sni_watcher ${CMAKE_CURRENT_LIST_DIR}/sni_watcher.cpp)
target_link_libraries(sni_watcher PRIVATE Qt6::DBus Qt6::Gui)
add_test(NAME tray_sni_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/tray_sni.sh $<TARGET_FILE:tray_probe> $<TARGET_FILE:sni_watcher>)
set_tests_properties(tray_sni_e2e PROPERTIES LABELS e2e TIMEOUT 60 SKIP_RETURN_CODE ${tovra_e2e_skip})

# Stored bytes and honest failures: emptied library file, a second process, full and read-only disks.
add_test(NAME keep_e2e COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/keep.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(keep_e2e PROPERTIES LABELS e2e TIMEOUT 240 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# Deep HTML, a pasted list edited to nothing, and very large texts, from the real clipboard.
add_executable(clipboard_source ${CMAKE_CURRENT_LIST_DIR}/clipboard_source.cpp)
target_link_libraries(clipboard_source PRIVATE Qt6::Gui PkgConfig::XCB)
add_test(NAME paste_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/paste.sh $<TARGET_FILE:tovra> $<TARGET_FILE:clipboard_source>
            ${CMAKE_BINARY_DIR})
set_tests_properties(paste_e2e PROPERTIES LABELS e2e TIMEOUT 240 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# Recording shortcuts that another X client or the window manager holds.
add_executable(key_holder ${CMAKE_CURRENT_LIST_DIR}/key_holder.cpp)
target_link_libraries(key_holder PRIVATE PkgConfig::XCB)
add_test(NAME shortcuts_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/shortcuts.sh $<TARGET_FILE:tovra> $<TARGET_FILE:key_holder> ${CMAKE_BINARY_DIR})
set_tests_properties(shortcuts_e2e PROPERTIES LABELS e2e TIMEOUT 90 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# The Library window's keys in the real program.
add_test(NAME library_e2e COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/library.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(library_e2e PROPERTIES LABELS e2e TIMEOUT 90 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# A compositing manager started after Tovra, then stopped, while the popup is shown.
add_test(NAME compositor_e2e COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/compositor.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(compositor_e2e PROPERTIES LABELS e2e TIMEOUT 90 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# A later launch with a launcher's startup id raises the Library window with it.
add_executable(server_time ${CMAKE_CURRENT_LIST_DIR}/server_time.cpp)
target_link_libraries(server_time PRIVATE PkgConfig::XCB)
add_test(NAME activation_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/activation.sh $<TARGET_FILE:tovra> $<TARGET_FILE:server_time>)
set_tests_properties(activation_e2e PROPERTIES LABELS e2e TIMEOUT 60 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# Start-up: a later launch during the start-up alert, a store made by a newer Tovra, a new draft
# over a titled one.
add_test(NAME start_up_e2e COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/start_up.sh $<TARGET_FILE:tovra> ${CMAKE_BINARY_DIR})
set_tests_properties(start_up_e2e PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# Web addresses dropped on the form from a local server: an endless body keeps memory flat and
# leaves no file; downloads are private and removed once stored.
add_test(NAME download_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/download.sh $<TARGET_FILE:tovra> $<TARGET_FILE:drag_source>
            ${CMAKE_BINARY_DIR})
set_tests_properties(download_e2e PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)

# Ten thousand files dropped on the tray icon, a quit during such a drop, and move-only drags.
add_test(NAME drops_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/drops.sh $<TARGET_FILE:tovra> $<TARGET_FILE:drag_source> ${CMAKE_BINARY_DIR})
set_tests_properties(drops_e2e PROPERTIES LABELS e2e TIMEOUT 240 RUN_SERIAL TRUE SKIP_RETURN_CODE ${tovra_e2e_skip})

# A long rich text pasted as HTML by another program right after the copy (Xvfb + xclip).
add_executable(rich_paste_helper ${CMAKE_CURRENT_LIST_DIR}/rich_paste_helper.cpp)
target_link_libraries(rich_paste_helper PRIVATE tovra_library Qt6::Gui)
add_test(NAME rich_paste_e2e COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/rich_paste.sh $<TARGET_FILE:rich_paste_helper>)
set_tests_properties(rich_paste_e2e PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE ${tovra_e2e_skip})

# A list from a web page pasted into a bulleted line: one marker per item on screen, copied out
# and stored.
add_test(NAME paste_list_e2e
    COMMAND ${tovra_xvfb} bash ${CMAKE_CURRENT_LIST_DIR}/paste_list.sh $<TARGET_FILE:tovra> $<TARGET_FILE:clipboard_source>
            ${CMAKE_BINARY_DIR})
set_tests_properties(paste_list_e2e PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE ${tovra_e2e_skip} RUN_SERIAL TRUE)
