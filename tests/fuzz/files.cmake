thornvel_fuzzer(fuzz_groupfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/groupfile_fuzz.cpp DEPS strux_resources)
thornvel_fuzzer(fuzz_zip SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_fuzz.cpp DEPS strux_resources)
thornvel_fuzzer(fuzz_scriptfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptfile_fuzz.cpp DEPS strux_resources)
