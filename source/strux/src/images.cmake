# Tiles, palettes with shade and blend tables, picture decoders and screenshots.
list(APPEND strux_resources_sources
  ${CMAKE_CURRENT_LIST_DIR}/hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiles.cpp
)
list(APPEND strux_resources_libs PkgConfig::XXHASH ZLIB::ZLIB PkgConfig::LZ4)
