add_library(tovra_pages STATIC
    ${CMAKE_CURRENT_LIST_DIR}/symbol.h ${CMAKE_CURRENT_LIST_DIR}/symbol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/elided_label.h ${CMAKE_CURRENT_LIST_DIR}/elided_label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_parts.h ${CMAKE_CURRENT_LIST_DIR}/page_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_list_model.h ${CMAKE_CURRENT_LIST_DIR}/item_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_row.h ${CMAKE_CURRENT_LIST_DIR}/item_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_list_view.h ${CMAKE_CURRENT_LIST_DIR}/item_list_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_form_view.h ${CMAKE_CURRENT_LIST_DIR}/item_form_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/note_editor_view.h ${CMAKE_CURRENT_LIST_DIR}/note_editor_view.cpp
)
target_link_libraries(tovra_pages PUBLIC tovra_popup_model tovra_style tovra_rich_text_editor tovra_library
    Qt6::Widgets)
