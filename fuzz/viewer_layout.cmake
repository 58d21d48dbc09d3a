# The viewer's layout, drawing and hit tests over parsed pages.
if(TARGET fuzz_parser_viewer)
  kvx_fuzz_target(viewer_layout ${CMAKE_CURRENT_SOURCE_DIR}/ViewerLayoutFuzz.cpp fuzz_parser_viewer)
endif()
