# Core/Gui only: the seams every layer above talks to.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_platform STATIC ${sources})
target_link_libraries(tovra_platform PUBLIC Qt6::Core Qt6::Gui Qt6::Network)
