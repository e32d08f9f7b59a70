tovra_add_test(single_instance_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
    LIBS tovra_platform)
