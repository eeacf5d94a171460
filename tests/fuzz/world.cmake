# Map files read from fuzzed bytes.
thornvel_fuzzer(fuzz_mapfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapfile_fuzz.cpp DEPS strux_world)
# Map hacks found beside the map and through the map's digest.
thornvel_fuzzer(fuzz_maphack SOURCES ${CMAKE_CURRENT_LIST_DIR}/maphack_fuzz.cpp DEPS strux_world)
# A level out of a group file: the map, its console script and its per-map ART.
thornvel_fuzzer(fuzz_mapgroup SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapgroup_fuzz.cpp DEPS strux_world
  LIBS thornvel_datawriter)
