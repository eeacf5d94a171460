thornvel_fuzzer(fuzz_opl3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/opl3_fuzz.cpp DEPS audio_opl3)
