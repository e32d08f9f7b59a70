tovra_add_test(popup_style_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_style_test.cpp
    LIBS tovra_style)
