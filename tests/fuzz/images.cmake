# The ART reader and each picture decoder.
thornvel_fuzzer(fuzz_art SOURCES ${CMAKE_CURRENT_LIST_DIR}/art_fuzz.cpp DEPS strux_images)
foreach(format png jpeg gif bmp pcx tga)
  thornvel_fuzzer(fuzz_${format} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${format}_fuzz.cpp DEPS strux_images)
endforeach()
