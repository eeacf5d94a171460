# A 16-channel song with drums rendered by the sequencer and the FM driver through the mixer, beside the bare
# chip rendering 18 sounding voices for as long.
if("sw" IN_LIST THORNVEL_FORMS)
  add_executable(midi_bench ${CMAKE_CURRENT_LIST_DIR}/midi_bench.cpp)
  target_link_libraries(midi_bench PRIVATE audio_midi thornvel_datawriter benchmark::benchmark)
endif()
