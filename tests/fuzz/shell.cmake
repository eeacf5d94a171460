thornvel_fuzzer(fuzz_configscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/configscript_fuzz.cpp DEPS gt_shell)
thornvel_fuzzer(fuzz_grpinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/grpinfo_fuzz.cpp DEPS gt_shell)
thornvel_fuzzer(fuzz_keyvalues SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyvalues_fuzz.cpp DEPS gt_shell)
thornvel_fuzzer(fuzz_cmdline SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_fuzz.cpp DEPS gt_shell)
