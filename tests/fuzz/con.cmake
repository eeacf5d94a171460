thornvel_fuzzer(fuzz_con SOURCES ${CMAKE_CURRENT_LIST_DIR}/con_fuzz.cpp DEPS gt_script)
