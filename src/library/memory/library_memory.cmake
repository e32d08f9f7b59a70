# How the process's memory is laid out while a large store opens (malloc's settings, the items'
# arena); the opening in library/ calls it. Plain C++, no Qt.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_library_memory STATIC ${sources})
