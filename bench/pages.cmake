tovra_add_bench(bench_list_page
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_page_bench.cpp
    LIBS tovra_popup_pages tovra_bench_items)
