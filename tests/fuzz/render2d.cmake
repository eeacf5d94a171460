# Map polygons and lines from fuzzed points.
thornvel_fuzzer(fuzz_render2d SOURCES ${CMAKE_CURRENT_LIST_DIR}/render2d_fuzz.cpp DEPS strux_render2d)
