# Start-up and hot-key latency of the real program; needs an X server with XTest.
find_library(TOVRA_XTST_LIBRARY Xtst)
if(TARGET tovra AND TOVRA_XTST_LIBRARY)
    tovra_add_bench(bench_startup
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
        LIBS tovra_library tovra_bench_items PkgConfig::X11 ${TOVRA_XTST_LIBRARY})
    target_compile_definitions(bench_startup PRIVATE TOVRA_BINARY="$<TARGET_FILE:tovra>")
    add_dependencies(bench_startup tovra)
endif()
