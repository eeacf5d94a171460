# Our PNG and JPEG decoders against libpng and libjpeg-turbo (linked only here), and nearest-colour searches.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
thornvel_bench(images_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/images_bench.cpp DEPS strux_images
  LIBS PNG::PNG JPEG::JPEG)
