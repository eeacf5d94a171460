# The MIDI sequencer and the FM driver (thornvel's form only, like the library): a recording driver, the
# driver's register writes, the rendered music measured by numpy and sox, and the game thread against the
# rendering thread.
if("sw" IN_LIST THORNVEL_FORMS)
  block(SCOPE_FOR VARIABLES)
    set(THORNVEL_FORMS sw)
    thornvel_test(audio_midi_tests
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/midi_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/adlib_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/adlib_tone_test.cpp
      DEPS audio_midi audio_test_capture audio_mixer audio_opl3 strux_console strux_defs
      LIBS thornvel_datawriter PkgConfig::XXHASH
    )
    thornvel_test(audio_midi_threads_tests
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/midi_threads_test.cpp
      DEPS audio_midi audio_test_capture audio_mixer audio_opl3 strux_console strux_defs
      LIBS thornvel_datawriter
    )
  endblock()
  # THORNVEL_TSAN (source/audio/midi.cmake) instruments the sequencer, the driver and the chip; the thread test
  # links the runtime.
  if(THORNVEL_TSAN AND TARGET audio_midi_threads_tests)
    target_compile_options(audio_midi_threads_tests PRIVATE -fsanitize=thread)
    target_link_options(audio_midi_threads_tests PRIVATE -fsanitize=thread)
  endif()
endif()
