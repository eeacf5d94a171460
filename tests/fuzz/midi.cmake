thornvel_fuzzer(fuzz_midi SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_fuzz.cpp
                DEPS audio_midi audio_mixer audio_opl3 strux_console strux_defs)
