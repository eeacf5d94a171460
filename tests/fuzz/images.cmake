# The ART reader and each picture decoder.
thornvel_fuzzer(fuzz_art SOURCES ${CMAKE_CURRENT_LIST_DIR}/art_fuzz.cpp DEPS strux_images)
foreach(format png jpeg gif bmp pcx tga)
  thornvel_fuzzer(fuzz_${format} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${format}_fuzz.cpp DEPS strux_images)
endforeach()
# palette.dat and lookup.dat, each against the other file of the sample data set.
thornvel_fuzzer(fuzz_palette SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_fuzz.cpp DEPS strux_images
  LIBS thornvel_datawriter)
