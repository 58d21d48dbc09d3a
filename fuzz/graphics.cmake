# Fuzz target of the platform's bitmap file reader, over a clang-built copy of
# the graphics units.
find_package(Qt6 QUIET COMPONENTS Core Gui Widgets)
if(Qt6_FOUND)
  set(_gfx ${CMAKE_SOURCE_DIR}/platform/qt)
  add_library(fuzz_platform_gfx STATIC
    ${_gfx}/Gdi.cpp ${_gfx}/Gdi_dib.cpp ${_gfx}/Gdi_draw.cpp ${_gfx}/Gdi_raster.cpp
    ${_gfx}/Gdi_region.cpp ${_gfx}/Graphics.cpp ${_gfx}/Graphics_bitmap.cpp
    ${_gfx}/TextMeasure.cpp ${_gfx}/Screen.cpp ${_gfx}/QtString.cpp)
  target_include_directories(fuzz_platform_gfx PUBLIC ${_gfx})
  target_link_libraries(fuzz_platform_gfx PUBLIC fuzz_platform_core Qt6::Core Qt6::Gui Qt6::Widgets)
  kvx_fuzz_target(platform_bmp ${CMAKE_CURRENT_SOURCE_DIR}/platform_bmp.cpp fuzz_platform_gfx)
endif()
