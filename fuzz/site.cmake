# The readers of a site program's tail: record, image library, index and
# entries, over a clang-built copy of the container unit.
add_library(fuzz_site STATIC
  ${CMAKE_SOURCE_DIR}/compiler/SiteFormat.cpp
  ${CMAKE_SOURCE_DIR}/compiler/SiteFormat_streams.cpp)
target_include_directories(fuzz_site PUBLIC ${CMAKE_SOURCE_DIR}/compiler)
target_link_libraries(fuzz_site PUBLIC fuzz_archive)

kvx_fuzz_target(site_tail ${CMAKE_CURRENT_SOURCE_DIR}/site_tail.cpp fuzz_site)
