# The popup's pages: list, item form, note and list editors.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_popup_pages STATIC ${sources})
target_link_libraries(tovra_popup_pages PUBLIC tovra_popup_model tovra_ui tovra_library Qt6::Widgets)
