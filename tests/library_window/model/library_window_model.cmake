tovra_add_test(library_window_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_rules_test.cpp
    LIBS tovra_library_window_model)
tovra_add_test(library_window_model_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_window_model_test.cpp
    LIBS tovra_library_window_model)
