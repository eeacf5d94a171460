# Tiles, palettes, picture decoders and screenshots.
thornvel_test(strux_images_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpegkernels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tiles_test.cpp
  DEPS strux_images
  PRIVATE_HEADERS strux_images
  LIBS thornvel_datawriter
)
