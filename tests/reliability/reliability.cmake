# Crash safety and damaged, full or read-only storage.
add_executable(store_worker ${CMAKE_CURRENT_LIST_DIR}/store_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/store_state.h)
target_link_libraries(store_worker PRIVATE tovra_library)

tovra_add_test(reliability_crash_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_safety_test.cpp ${CMAKE_CURRENT_LIST_DIR}/store_state.h
    LIBS tovra_library SQLiteCpp
    LABELS reliability)
target_compile_definitions(reliability_crash_test PRIVATE TOVRA_STORE_WORKER="$<TARGET_FILE:store_worker>")
add_dependencies(reliability_crash_test store_worker)

tovra_add_test(reliability_disk_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/full_disk_test.cpp ${CMAKE_CURRENT_LIST_DIR}/store_state.h
    LIBS tovra_library SQLiteCpp
    LABELS reliability)

tovra_add_test(reliability_corrupt_store_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/corrupt_store_test.cpp
    LIBS tovra_library SQLiteCpp
    LABELS reliability)

tovra_add_test(reliability_reader_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader_regression_test.cpp
    LIBS tovra_library
    LABELS reliability)
