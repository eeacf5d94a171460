# Decode time per second of audio of the Vorbis, FLAC, module and CD-XA voices beside their libraries used
# directly (a plain floating-point decoder for CD-XA).
thornvel_bench(soundformats_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundformats_bench.cpp DEPS audio_fx
               LIBS thornvel_datawriter)
