tovra_add_bench(bench_pasted_html
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pasted_html_bench.cpp
    LIBS tovra_richtext Qt6::Gui)
tovra_add_bench(bench_richtext
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/richtext_bench.cpp
    LIBS tovra_richtext)
tovra_add_bench(bench_rich_text_html
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_text_html_bench.cpp
    LIBS tovra_richtext)
