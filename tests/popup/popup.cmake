tovra_add_test(popup_controller_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_controller_test.cpp
    LIBS tovra_popup)
