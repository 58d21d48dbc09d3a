# Fails when the document model or the parser reaches Qt or the viewer past
# their own interfaces: a source of theirs that includes a Qt header, a header
# of theirs that declares a Qt class, or a model source (the form windows'
# too) that includes a header of the viewer control. The model reaches its
# viewer only through TDocumentHost; its form controls' windows are widgets
# only in FormWindows.h and FormWindows.cpp.
#   cmake -DROOT=<source folder> -P tests/ModelWithoutQt.cmake
file(GLOB sources ${ROOT}/viewer/DocModel*.h ${ROOT}/viewer/DocModel*.cpp
  ${ROOT}/viewer/HtmlParser*.h ${ROOT}/viewer/HtmlParser*.cpp)
file(GLOB headers ${ROOT}/viewer/DocModel*.h ${ROOT}/viewer/HtmlParser*.h)
file(GLOB windows ${ROOT}/viewer/FormWindows*.h ${ROOT}/viewer/FormWindows*.cpp)
if(NOT sources OR NOT windows)
  message(FATAL_ERROR "no sources of the document model under ${ROOT}/viewer")
endif()
set(include "^[ \t]*#[ \t]*include[ \t]*")
set(found "")
# Appends each line of Files that matches Regex to found.
macro(kvx_find_lines files regex)
  foreach(source ${files})
    file(STRINGS ${source} lines REGEX "${regex}")
    foreach(line ${lines})
      file(RELATIVE_PATH name ${ROOT} ${source})
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endmacro()
kvx_find_lines("${sources}" "${include}[<\"](Q[A-Za-z0-9_]*|Qt[A-Za-z]*/[^>\"]*)[>\"]")
kvx_find_lines("${headers}" "^[ \t]*(class|struct)[ \t]+Q[A-Z][A-Za-z0-9_]*[ \t]*;")
kvx_find_lines("${sources};${windows}" "${include}[<\"](PageViewer|C_html)[.]h[>\"]")
if(found)
  message(FATAL_ERROR "The document model and the parser reach Qt or the viewer directly:${found}")
endif()
