tovra_add_test(rich_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_test.cpp LIBS tovra_richtext)
target_compile_definitions(rich_text_test PRIVATE TOVRA_RICH_TEXT_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
tovra_add_test(rich_text_lists_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_lists_test.cpp LIBS tovra_richtext)
tovra_add_test(html_bounds_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_bounds_test.cpp LIBS tovra_richtext)
