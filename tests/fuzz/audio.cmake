# The sound formats: any image through recognition, play and a bounded number of mixed divisions; and the VOC
# block and CD-XA sector walkers on their own.
thornvel_fuzzer(fuzz_soundformats SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundformats_fuzz.cpp
  DEPS audio_fx audio_mixer strux_defs strux_console)
thornvel_fuzzer(fuzz_vocxa SOURCES ${CMAKE_CURRENT_LIST_DIR}/vocxa_fuzz.cpp
  DEPS audio_fx audio_mixer strux_defs strux_console)
# Taunt banks: any file loaded as a bank and every taunt it could hold played on the null device.
thornvel_fuzzer(fuzz_rts SOURCES ${CMAKE_CURRENT_LIST_DIR}/rts_fuzz.cpp DEPS gt_sound)
# User maps' music and the replacement probes over any name, long ones above all.
thornvel_fuzzer(fuzz_mapmusic SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapmusic_fuzz.cpp DEPS gt_sound)
