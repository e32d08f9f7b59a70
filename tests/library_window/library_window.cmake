tovra_add_test(library_window_card_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_card_test.cpp
    LIBS tovra_library_window)
tovra_add_test(library_window_detail_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_detail_test.cpp
    LIBS tovra_library_window)
tovra_add_test(library_window_view_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_view_test.cpp
    LIBS tovra_library_window)
