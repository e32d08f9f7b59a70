tovra_add_bench(bench_popup_model
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_model_bench.cpp
    LIBS tovra_popup_model tovra_bench_items Qt6::Gui)
