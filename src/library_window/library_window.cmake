add_library(tovra_library_window STATIC
    ${CMAKE_CURRENT_LIST_DIR}/library_rules.h ${CMAKE_CURRENT_LIST_DIR}/library_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/library_window_model.h ${CMAKE_CURRENT_LIST_DIR}/library_window_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/library_grid_model.h ${CMAKE_CURRENT_LIST_DIR}/library_grid_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_detail_model.h ${CMAKE_CURRENT_LIST_DIR}/item_detail_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/thumbnail_cache.h ${CMAKE_CURRENT_LIST_DIR}/thumbnail_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glyphs.h ${CMAKE_CURRENT_LIST_DIR}/glyphs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_card.h ${CMAKE_CURRENT_LIST_DIR}/item_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/card_grid_view.h ${CMAKE_CURRENT_LIST_DIR}/card_grid_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_detail_view.h ${CMAKE_CURRENT_LIST_DIR}/item_detail_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/library_view.h ${CMAKE_CURRENT_LIST_DIR}/library_view.cpp
)
target_link_libraries(tovra_library_window PUBLIC tovra_library tovra_style tovra_rich_text_editor Qt6::Widgets)
