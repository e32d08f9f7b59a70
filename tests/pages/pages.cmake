tovra_add_test(item_list_view_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_list_view_test.cpp
    LIBS tovra_pages)
tovra_add_test(item_form_view_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_form_view_test.cpp
    LIBS tovra_pages)
tovra_add_test(note_editor_view_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/note_editor_view_test.cpp
    LIBS tovra_pages)
tovra_add_test(item_list_demo_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_list_demo_test.cpp
    LIBS tovra_pages)
target_compile_definitions(item_list_demo_test PRIVATE TOVRA_PAGES_DEMO_DIR="${CMAKE_BINARY_DIR}")
