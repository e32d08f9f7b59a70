tovra_add_bench(bench_library
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_bench.cpp
    LIBS tovra_library tovra_bench_items)
