# A 16-channel song with drums rendered by the sequencer and the FM driver through the mixer, beside the bare
# chip rendering 18 sounding voices for as long.
thornvel_bench(midi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_bench.cpp DEPS audio_midi LIBS thornvel_datawriter)
