add_library(tovra_platform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/clock.h ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pasteboard.h ${CMAKE_CURRENT_LIST_DIR}/qt_pasteboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log.h ${CMAKE_CURRENT_LIST_DIR}/log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url_opener.h ${CMAKE_CURRENT_LIST_DIR}/url_opener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.h ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unix_signals.h ${CMAKE_CURRENT_LIST_DIR}/unix_signals.cpp
)
target_link_libraries(tovra_platform PUBLIC Qt6::Core Qt6::Gui Qt6::Network)
