add_library(tovra_popup STATIC
    ${CMAKE_CURRENT_LIST_DIR}/popup_controller.h ${CMAKE_CURRENT_LIST_DIR}/popup_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_panel.h ${CMAKE_CURRENT_LIST_DIR}/popup_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_view.h ${CMAKE_CURRENT_LIST_DIR}/popup_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preview_window.h ${CMAKE_CURRENT_LIST_DIR}/preview_window.cpp
)
target_link_libraries(tovra_popup PUBLIC tovra_popup_model tovra_pages tovra_style tovra_library tovra_shortcuts Qt6::Widgets)
if(TARGET Qt6::PdfWidgets)
    target_link_libraries(tovra_popup PRIVATE Qt6::Pdf Qt6::PdfWidgets)
    target_compile_definitions(tovra_popup PRIVATE TOVRA_HAVE_QTPDF)
endif()
