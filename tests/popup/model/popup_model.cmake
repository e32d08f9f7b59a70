tovra_add_test(popup_model_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_model_test.cpp ${CMAKE_CURRENT_LIST_DIR}/popup_model_fixture.h
    LIBS tovra_popup_model)
tovra_add_test(popup_model_keys_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_model_keys_test.cpp
    LIBS tovra_popup_model Qt6::Gui)
tovra_add_test(item_draft_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_draft_test.cpp ${CMAKE_CURRENT_LIST_DIR}/popup_model_fixture.h
    LIBS tovra_popup_model)
tovra_add_test(downloader_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/downloader_test.cpp ${CMAKE_CURRENT_LIST_DIR}/downloader_test_server.h
            ${CMAKE_CURRENT_LIST_DIR}/popup_model_fixture.h
    LIBS tovra_popup_model Qt6::Network)
tovra_add_test(visible_list_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/visible_list_test.cpp
    LIBS tovra_popup_model)
tovra_add_test(popup_new_draft_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/new_draft_test.cpp ${CMAKE_CURRENT_LIST_DIR}/popup_model_fixture.h
    LIBS tovra_popup_model)
