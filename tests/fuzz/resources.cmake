thornvel_fuzzer(fuzz_blockstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/blockstream_fuzz.cpp DEPS strux_resources)
