# Tiles, palettes with shade and blend tables, picture decoders and screenshots.
thornvel_library(strux_images
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpegkernels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tiles.cpp
  DEPS strux_files
  LIBS PkgConfig::XXHASH ZLIB::ZLIB PkgConfig::LZ4
)
