add_executable(tovra ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tovra PRIVATE tovra_library tovra_platform Qt6::Widgets)
install(TARGETS tovra RUNTIME DESTINATION bin)
set_target_properties(tovra PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
