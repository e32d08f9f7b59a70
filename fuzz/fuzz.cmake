# libFuzzer targets for every reader of outside input. Built only in a clang tree whose
# CMAKE_CXX_FLAGS carry -fsanitize=fuzzer-no-link,address,undefined (see scripts/fuzz), so the
# project's libraries are instrumented alike.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOVRA_BUILD_FUZZ needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
endif()

# An object library: libFuzzer only weakly refers to LLVMFuzzerInitialize, so an archive member
# defining it would never be linked in.
add_library(tovra_fuzz_support OBJECT ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.h ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.cpp)
target_link_libraries(tovra_fuzz_support PUBLIC Qt6::Gui)
target_include_directories(tovra_fuzz_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})

set(TOVRA_FUZZ_TARGETS "" CACHE INTERNAL "")

# tovra_add_fuzzer(<name> SOURCE <file> LIBS <targets...>)
function(tovra_add_fuzzer name)
    cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCE})
    target_link_libraries(${name} PRIVATE tovra_fuzz_support ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(TOVRA_FUZZ_TARGETS ${TOVRA_FUZZ_TARGETS} ${name} CACHE INTERNAL "")
endfunction()

tovra_add_fuzzer(rtf_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/rtf_fuzz.cpp LIBS tovra_richtext)
tovra_add_fuzzer(html_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/html_fuzz.cpp LIBS tovra_richtext)
tovra_add_fuzzer(shortcut_json_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/shortcut_json_fuzz.cpp LIBS tovra_settings_model)
tovra_add_fuzzer(checklist_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/checklist_fuzz.cpp LIBS tovra_library)
tovra_add_fuzzer(tags_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/tags_fuzz.cpp LIBS tovra_library)
tovra_add_fuzzer(link_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/link_fuzz.cpp LIBS tovra_library)
tovra_add_fuzzer(download_name_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/download_name_fuzz.cpp LIBS tovra_popup_model)

add_custom_target(fuzz_all DEPENDS ${TOVRA_FUZZ_TARGETS})

# Not a fuzzer: a fixed-seed soak of random edits in the rich-text editor, under the same
# sanitizers; scripts/fuzz runs it after the fuzz targets.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(editor_soak ${CMAKE_CURRENT_LIST_DIR}/editor_soak.cpp)
target_link_libraries(editor_soak PRIVATE tovra_ui Qt6::Test)
set_target_properties(editor_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
