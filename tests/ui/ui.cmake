tovra_add_test(rich_text_editor_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_editor_test.cpp LIBS tovra_ui)
tovra_add_test(look_sample_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/look_sample_test.cpp LIBS tovra_ui)
target_compile_definitions(look_sample_test PRIVATE TOVRA_LOOK_SAMPLE_PNG="${CMAKE_BINARY_DIR}/look_sample.png")
tovra_add_test(look_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/look_test.cpp LIBS tovra_ui)
