# The sound formats: any image through recognition, play and a bounded number of mixed divisions; and the VOC
# block and CD-XA sector walkers on their own.
thornvel_fuzzer(fuzz_soundformats SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundformats_fuzz.cpp
  DEPS audio_fx audio_mixer strux_defs strux_console)
thornvel_fuzzer(fuzz_vocxa SOURCES ${CMAKE_CURRENT_LIST_DIR}/vocxa_fuzz.cpp
  DEPS audio_fx audio_mixer strux_defs strux_console)
