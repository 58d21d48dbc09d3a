# Fails when a source of the document model or the parser includes a Qt
# header: that code reaches the platform only through its own interfaces.
# The window controls of form controls (DocModel_formwindows.cpp) are Qt
# widgets and the one exception.
#   cmake -DROOT=<source folder> -P tests/ModelWithoutQt.cmake
file(GLOB sources ${ROOT}/viewer/DocModel*.h ${ROOT}/viewer/DocModel*.cpp
  ${ROOT}/viewer/HtmlParser*.h ${ROOT}/viewer/HtmlParser*.cpp)
list(REMOVE_ITEM sources ${ROOT}/viewer/DocModel_formwindows.cpp)
if(NOT sources)
  message(FATAL_ERROR "no sources of the document model under ${ROOT}/viewer")
endif()
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z0-9_]*|Qt[A-Za-z]*/[^>\"]*)[>\"]")
  foreach(line ${lines})
    file(RELATIVE_PATH name ${ROOT} ${source})
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The document model and the parser include Qt headers:${found}")
endif()
