add_library(tovra_library STATIC
    ${CMAKE_CURRENT_LIST_DIR}/item.h ${CMAKE_CURRENT_LIST_DIR}/item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/library.h ${CMAKE_CURRENT_LIST_DIR}/library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rich_text.h ${CMAKE_CURRENT_LIST_DIR}/rich_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_actions.h ${CMAKE_CURRENT_LIST_DIR}/item_actions.cpp
)
target_link_libraries(tovra_library PUBLIC tovra_platform Qt6::Core Qt6::Gui PRIVATE SQLiteCpp)
