# thornvel-gl's SDL_mixer PCM and music drivers (form gl only): on SDL 1.2's dummy and disk devices.
if("gl" IN_LIST THORNVEL_FORMS)
  function(audio_sdlmixer_test)
    set(THORNVEL_FORMS gl)
    thornvel_test(audio_sdlmixer_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdlmixer_test.cpp
      DEPS audio_test_capture audio_mixer strux_console strux_defs
    )
  endfunction()
  audio_sdlmixer_test()
endif()
if("gl" IN_LIST THORNVEL_FORMS)
  function(audio_sdlmusic_test)
    set(THORNVEL_FORMS gl)
    thornvel_test(audio_sdlmusic_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdlmusic_test.cpp
      DEPS audio_sdlmusic audio_test_capture audio_mixer strux_console strux_defs
      LIBS thornvel_datawriter
    )
  endfunction()
  audio_sdlmusic_test()
endif()
