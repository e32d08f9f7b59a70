add_library(tovra_popup_model STATIC
    ${CMAKE_CURRENT_LIST_DIR}/popup_model.h ${CMAKE_CURRENT_LIST_DIR}/popup_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_search_index.h ${CMAKE_CURRENT_LIST_DIR}/popup_search_index.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_draft.h ${CMAKE_CURRENT_LIST_DIR}/item_draft.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_key.h ${CMAKE_CURRENT_LIST_DIR}/popup_key.cpp
    ${CMAKE_CURRENT_LIST_DIR}/downloader.h ${CMAKE_CURRENT_LIST_DIR}/downloader.cpp
)
target_link_libraries(tovra_popup_model PUBLIC tovra_library tovra_platform Qt6::Core Qt6::Gui Qt6::Network)
