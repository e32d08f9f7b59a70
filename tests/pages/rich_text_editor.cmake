tovra_add_test(rich_text_lists_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_lists_test.cpp
    LIBS tovra_rich_text_editor)
tovra_add_test(rich_text_editor_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_editor_test.cpp
    LIBS tovra_rich_text_editor)
tovra_add_test(look_sample_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/look_sample_test.cpp
    LIBS tovra_rich_text_editor)
target_compile_definitions(look_sample_test PRIVATE
    TOVRA_LOOK_SAMPLE_PNG="${CMAKE_BINARY_DIR}/look_sample.png")
