# The popup's widget-free model: list state, drafts, banners, keys, downloads.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_popup_model STATIC ${sources})
target_link_libraries(tovra_popup_model PUBLIC tovra_library tovra_platform Qt6::Core Qt6::Gui Qt6::Network)
