# The popup window: controller, panel, root view and file preview.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_popup STATIC ${sources})
target_link_libraries(tovra_popup PUBLIC tovra_popup_pages tovra_popup_model tovra_ui tovra_library Qt6::Widgets)
if(TARGET Qt6::PdfWidgets)
    target_link_libraries(tovra_popup PRIVATE Qt6::Pdf Qt6::PdfWidgets)
    target_compile_definitions(tovra_popup PRIVATE TOVRA_HAVE_QTPDF)
endif()
