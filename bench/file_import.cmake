# Many files added at once: how long the event loop is held up, and how long it takes.
tovra_add_bench(bench_file_import
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_import_bench.cpp
    LIBS tovra_library)
