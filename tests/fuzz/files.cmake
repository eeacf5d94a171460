# Group files, zip archives, the script tokenizer and block streams.
thornvel_fuzzer(fuzz_groupfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/groupfile_fuzz.cpp DEPS strux_files)
thornvel_fuzzer(fuzz_zip SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_fuzz.cpp DEPS strux_files)
thornvel_fuzzer(fuzz_scriptfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptfile_fuzz.cpp DEPS strux_files)
thornvel_fuzzer(fuzz_blockstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/blockstream_fuzz.cpp DEPS strux_files)
