# RTF and HTML conversions and list markers over QTextDocument; QtGui only.
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(tovra_richtext STATIC ${sources})
target_link_libraries(tovra_richtext PUBLIC tovra_platform Qt6::Gui)

# Long documents are built faster through Qt's document internals where their headers are
# installed (Debian: qt6-base-private-dev); without them the public interface does the same.
# Only the headers are used, so the private module's own link dependencies are not needed.
set(tovra_gui_private_header "")
foreach(dir IN LISTS Qt6Gui_PRIVATE_INCLUDE_DIRS)
  if(EXISTS "${dir}/private/qtextdocument_p.h")
    set(tovra_gui_private_header "${dir}/private/qtextdocument_p.h")
  endif()
endforeach()
if(tovra_gui_private_header)
  target_include_directories(tovra_richtext PRIVATE ${Qt6Gui_PRIVATE_INCLUDE_DIRS} ${Qt6Core_PRIVATE_INCLUDE_DIRS})
  target_compile_definitions(tovra_richtext PRIVATE TOVRA_QT_GUI_PRIVATE)
endif()
