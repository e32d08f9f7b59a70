tovra_add_test(app_delegate_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_delegate_test.cpp LIBS tovra_app)
tovra_add_test(status_item_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_item_test.cpp LIBS tovra_app)
tovra_add_test(app_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_windows_test.cpp LIBS tovra_app)
tovra_add_test(start_up_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_up_test.cpp LIBS tovra_app SQLiteCpp)
tovra_add_test(main_menu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_menu_test.cpp LIBS tovra_app)

# What `cmake --install` puts in place.
add_test(NAME install_layout COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_layout PROPERTIES TIMEOUT 60)
