tovra_add_test(rich_text_editor_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_editor_test.cpp LIBS tovra_ui)
tovra_add_test(look_sample_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/look_sample_test.cpp LIBS tovra_ui)
target_compile_definitions(look_sample_test PRIVATE TOVRA_LOOK_SAMPLE_PNG="${CMAKE_BINARY_DIR}/look_sample.png")
tovra_add_test(look_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/look_test.cpp LIBS tovra_ui)
# The editor soak of fuzz/ (also run under the sanitizers by scripts/fuzz).
add_executable(editor_soak ${CMAKE_SOURCE_DIR}/fuzz/editor_soak.cpp)
target_link_libraries(editor_soak PRIVATE tovra_ui Qt6::Test)
add_test(NAME editor_soak COMMAND editor_soak ${CMAKE_SOURCE_DIR}/tests/richtext/fixtures 3000)
set_tests_properties(editor_soak PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
