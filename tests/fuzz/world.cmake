# Map files read from fuzzed bytes.
thornvel_fuzzer(fuzz_mapfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapfile_fuzz.cpp DEPS strux_world)
