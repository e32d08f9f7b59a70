add_library(tovra_rich_text_editor STATIC
    ${CMAKE_CURRENT_LIST_DIR}/rich_text_lists.h ${CMAKE_CURRENT_LIST_DIR}/rich_text_lists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rich_text_editor.h ${CMAKE_CURRENT_LIST_DIR}/rich_text_editor.cpp
)
target_link_libraries(tovra_rich_text_editor PUBLIC tovra_style tovra_library Qt6::Widgets)
