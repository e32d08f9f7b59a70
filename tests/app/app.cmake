tovra_add_test(app_delegate_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_delegate_test.cpp
    LIBS tovra_app)
