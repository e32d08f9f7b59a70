add_library(tovra_library STATIC
    ${CMAKE_CURRENT_LIST_DIR}/item.h ${CMAKE_CURRENT_LIST_DIR}/item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/library.h ${CMAKE_CURRENT_LIST_DIR}/library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store.h ${CMAKE_CURRENT_LIST_DIR}/store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_io.h ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_arena.h ${CMAKE_CURRENT_LIST_DIR}/item_arena.cpp
    ${CMAKE_CURRENT_LIST_DIR}/large_page_heap.h ${CMAKE_CURRENT_LIST_DIR}/large_page_heap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/side_by_side.h ${CMAKE_CURRENT_LIST_DIR}/side_by_side.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rich_text.h ${CMAKE_CURRENT_LIST_DIR}/rich_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_actions.h ${CMAKE_CURRENT_LIST_DIR}/item_actions.cpp
)
target_link_libraries(tovra_library PUBLIC tovra_platform Qt6::Core Qt6::Gui PRIVATE SQLiteCpp)
