tovra_add_bench(bench_richtext
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/richtext_bench.cpp
    LIBS tovra_richtext)
