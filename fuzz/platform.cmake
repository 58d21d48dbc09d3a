# Fuzz targets of the platform core: stored component data and INI files.
kvx_fuzz_target(platform_stored ${CMAKE_CURRENT_SOURCE_DIR}/platform_stored.cpp fuzz_platform_core)
kvx_fuzz_target(platform_ini ${CMAKE_CURRENT_SOURCE_DIR}/platform_ini.cpp fuzz_platform_core)
