# The cutscene files: the ANM decoder on any data.
thornvel_fuzzer(fuzz_anm SOURCES ${CMAKE_CURRENT_LIST_DIR}/anm_fuzz.cpp DEPS gt_screens)
