# Fuzz targets of the archive layer over a clang-built copy of its sources.
file(GLOB FUZZ_ARCHIVE_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/archive/*.cpp)
add_library(fuzz_archive STATIC ${FUZZ_ARCHIVE_SRCS})
target_include_directories(fuzz_archive PUBLIC ${CMAKE_SOURCE_DIR}/archive)
target_link_libraries(fuzz_archive PUBLIC fuzz_platform_core)

foreach(method rle lzh lh5)
  kvx_fuzz_target(archive_expand_${method} ${CMAKE_CURRENT_SOURCE_DIR}/archive_expand.cpp fuzz_archive)
  string(TOUPPER ${method} upper)
  target_compile_definitions(archive_expand_${method} PRIVATE KVX_FUZZ_METHOD_${upper})
endforeach()
kvx_fuzz_target(archive_list ${CMAKE_CURRENT_SOURCE_DIR}/archive_list.cpp fuzz_archive)
kvx_fuzz_target(archive_entry ${CMAKE_CURRENT_SOURCE_DIR}/archive_entry.cpp fuzz_archive)
