# The mixer, the driver table and the null device: tables, voices, the service's exact output, the ring reader;
# the output measured by numpy and sox; the game thread against a mixing thread.
thornvel_test(audio_mixer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mixer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drivers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixoutput_test.cpp
  DEPS audio_test_capture audio_mixer strux_console strux_defs
)
thornvel_test(audio_mixer_threads_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mixer_threads_test.cpp
  DEPS audio_test_capture audio_mixer strux_console strux_defs
)
# THORNVEL_TSAN (source/audio/mixer.cmake) instruments the mixer; the thread test links the runtime.
if(THORNVEL_TSAN)
  foreach(t audio_mixer_threads_tests audio_mixer_threads_tests_gl)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -fsanitize=thread)
      target_link_options(${t} PRIVATE -fsanitize=thread)
    endif()
  endforeach()
endif()
