# How fast the real program ends on SIGTERM; needs an X server.
if(TARGET tovra)
    tovra_add_bench(bench_quit
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/quit_bench.cpp
        LIBS tovra_bench_items PkgConfig::X11)
    target_compile_definitions(bench_quit PRIVATE TOVRA_BINARY="$<TARGET_FILE:tovra>")
    add_dependencies(bench_quit tovra)
endif()
