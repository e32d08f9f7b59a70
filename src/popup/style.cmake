add_library(tovra_style STATIC
    ${CMAKE_CURRENT_LIST_DIR}/popup_style.h ${CMAKE_CURRENT_LIST_DIR}/popup_style.cpp
)
target_link_libraries(tovra_style PUBLIC tovra_platform Qt6::Widgets PRIVATE PkgConfig::XCB PkgConfig::X11)
