tovra_add_test(popup_controller_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_controller_test.cpp
    LIBS tovra_popup)

tovra_add_test(popup_screens_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_screens_test.cpp
    LIBS tovra_popup)
set_tests_properties(popup_screens_test PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/two_screens.json")
