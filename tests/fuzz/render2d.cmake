# Map polygons and lines from fuzzed points.
thornvel_fuzzer(fuzz_render2d SOURCES ${CMAKE_CURRENT_LIST_DIR}/render2d_fuzz.cpp DEPS strux_render2d)
# Screen tiles with every orientation bit, font text and the frame finish.
thornvel_fuzzer(fuzz_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_fuzz.cpp DEPS strux_render2d
  LIBS thornvel_datawriter)
# The overhead map, the 2D map view and mirrors in the 3D view of fuzzed maps.
thornvel_fuzzer(fuzz_mapview SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview_fuzz.cpp DEPS strux_render2d
  LIBS thornvel_datawriter)
