# The HTML scanner and parser over the document model. The viewer's base
# types and document model stand on the platform's Qt part, so this copy of
# them links Qt; text is measured with the fixed-metric backend.
find_package(Qt6 QUIET COMPONENTS Core Gui Widgets PrintSupport)
if(NOT Qt6_FOUND)
  message(STATUS "Qt 6 not found: no parser fuzz targets")
  return()
endif()

file(GLOB _parser_srcs CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/qt/*.cpp ${CMAKE_SOURCE_DIR}/platform/qt/*.h
  ${CMAKE_SOURCE_DIR}/archive/*.cpp
  ${CMAKE_SOURCE_DIR}/viewer/*.cpp ${CMAKE_SOURCE_DIR}/viewer/*.h)
set(_parser_qrc ${CMAKE_SOURCE_DIR}/resources/viewer/viewer.qrc)
if(EXISTS ${_parser_qrc})
  list(APPEND _parser_srcs ${_parser_qrc})
endif()
add_library(fuzz_parser_viewer STATIC ${_parser_srcs})
set_target_properties(fuzz_parser_viewer PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(fuzz_parser_viewer PUBLIC
  ${CMAKE_SOURCE_DIR}/platform/qt ${CMAKE_SOURCE_DIR}/archive ${CMAKE_SOURCE_DIR}/viewer)
target_link_libraries(fuzz_parser_viewer PUBLIC
  fuzz_platform_core Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)

kvx_fuzz_target(parser_scan ${CMAKE_CURRENT_SOURCE_DIR}/ParserScanFuzz.cpp fuzz_parser_viewer)
kvx_fuzz_target(parser_doc ${CMAKE_CURRENT_SOURCE_DIR}/ParserDocFuzz.cpp fuzz_parser_viewer)
