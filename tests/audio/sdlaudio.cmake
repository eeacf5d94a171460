# thornvel's SDL2 audio driver (form sw only): on SDL's dummy and disk devices.
if("sw" IN_LIST THORNVEL_FORMS)
  function(audio_sdl_test)
    set(THORNVEL_FORMS sw)
    thornvel_test(audio_sdl_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdlaudio_test.cpp
      DEPS audio_test_capture audio_mixer strux_console strux_defs
    )
  endfunction()
  audio_sdl_test()
endif()
