# thornvel-gl's sound output through SDL_mixer (form gl: built when the build has that form; bench/run builds
# form sw only, so run it from such a build as build/bench/audio_sdlmixer_bench).
if(THORNVEL_BENCH AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(audio_sdlmixer_bench ${CMAKE_CURRENT_LIST_DIR}/sdlmixer_bench.cpp)
  target_link_libraries(audio_sdlmixer_bench PRIVATE audio_test_capture_gl audio_mixer_gl strux_console_gl
                        strux_defs_gl test_platform_gl benchmark::benchmark)
  set_target_properties(audio_sdlmixer_bench PROPERTIES THORNVEL_PLATFORM test_platform_gl)
endif()
