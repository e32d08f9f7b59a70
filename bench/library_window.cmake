tovra_add_bench(bench_library_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_window_bench.cpp
    LIBS tovra_library_window tovra_bench_items)
