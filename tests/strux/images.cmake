# Tiles, palettes, picture decoders and screenshots.
thornvel_test(strux_images_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
  DEPS strux_resources
)
