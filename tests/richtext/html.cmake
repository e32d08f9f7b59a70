tovra_add_test(html_writer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_writer_test.cpp LIBS tovra_richtext)
target_compile_definitions(html_writer_test PRIVATE TOVRA_RICH_TEXT_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")

# Tovra's HTML as pandoc and LibreOffice read it; skipped where they are not installed.
add_executable(html_readers_test ${CMAKE_CURRENT_LIST_DIR}/html_readers_test.cpp)
target_link_libraries(html_readers_test PRIVATE tovra_richtext GTest::gtest Qt6::Gui)
target_include_directories(html_readers_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(html_readers_test PRIVATE TOVRA_RICH_TEXT_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_test(NAME html_readers_test COMMAND html_readers_test)
set_tests_properties(html_readers_test PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FORCE_STDERR_LOGGING=1")
tovra_add_test(rich_text_mime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_mime_test.cpp LIBS tovra_richtext)
