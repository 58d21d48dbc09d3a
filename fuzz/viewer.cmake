# Fuzz target of the viewer's GIF transparency reader (header-only, Qt-free).
kvx_fuzz_target(viewer_gif ${CMAKE_CURRENT_SOURCE_DIR}/viewer_gif.cpp)
target_include_directories(viewer_gif PRIVATE ${CMAKE_SOURCE_DIR}/pixloadr)
