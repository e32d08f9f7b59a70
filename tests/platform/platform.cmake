tovra_add_test(single_instance_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
    LIBS tovra_platform)
tovra_add_test(store_lock_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_lock_test.cpp
    LIBS tovra_platform)
tovra_add_test(glyph_ink_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/glyph_ink_test.cpp
    LIBS tovra_platform)
tovra_add_test(window_activation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_activation_test.cpp
    LIBS tovra_platform)
tovra_add_test(background_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/background_test.cpp
    LIBS tovra_platform)
tovra_add_test(clock_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp
    LIBS tovra_platform)
