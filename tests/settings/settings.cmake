tovra_add_test(login_item_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_item_test.cpp LIBS tovra_settings)
tovra_add_test(settings_view_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_view_test.cpp LIBS tovra_settings)
