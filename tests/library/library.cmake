tovra_add_test(library_item_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_test.cpp
    LIBS tovra_library)
tovra_add_test(library_store_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_test.cpp ${CMAKE_CURRENT_LIST_DIR}/library_test_support.h
    LIBS tovra_library SQLiteCpp)
tovra_add_test(library_actions_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_actions_test.cpp ${CMAKE_CURRENT_LIST_DIR}/library_test_support.h
    LIBS tovra_library)
tovra_add_test(item_search_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_search_test.cpp
    LIBS tovra_library)
tovra_add_test(parallel_slices_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/parallel_slices_test.cpp
    LIBS tovra_library)
tovra_add_test(text_finder_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_finder_test.cpp
    LIBS tovra_library)
tovra_add_test(display_text_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_text_test.cpp
    LIBS tovra_library)
tovra_add_test(newer_store_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/newer_store_test.cpp ${CMAKE_CURRENT_LIST_DIR}/library_test_support.h
    LIBS tovra_library SQLiteCpp)
tovra_add_test(clipboard_import_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_import_test.cpp
    LIBS tovra_library)
tovra_add_test(background_reads_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/background_reads_test.cpp
    LIBS tovra_library)
