# Built from the source directly so these tests do not wait on the rest of the library.
tovra_add_test(rich_text_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_test.cpp ${CMAKE_SOURCE_DIR}/src/library/rich_text.cpp
    LIBS tovra_platform Qt6::Gui)
target_compile_definitions(rich_text_test PRIVATE
    TOVRA_RICH_TEXT_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
