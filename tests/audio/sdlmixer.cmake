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
# THORNVEL_TSAN (source/audio/mixer.cmake) instruments the mixer and the driver; tools/test runs the nested
# game-thread locks against the running effect under ThreadSanitizer.
if(THORNVEL_TSAN AND TARGET audio_sdlmixer_tests_gl)
  target_compile_options(audio_sdlmixer_tests_gl PRIVATE -fsanitize=thread)
  target_link_options(audio_sdlmixer_tests_gl PRIVATE -fsanitize=thread)
endif()
