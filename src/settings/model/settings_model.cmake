# Shortcuts, global hot keys and the settings model; no widgets.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_settings_model STATIC ${sources})
target_link_libraries(tovra_settings_model PUBLIC tovra_platform Qt6::Core Qt6::Gui)
