tovra_add_bench(bench_rich_editor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_editor_bench.cpp
    LIBS tovra_popup_pages tovra_library_window tovra_bench_items)
