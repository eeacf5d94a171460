# The mixer, the sound driver table with its null device and the PCM driver: SDL2's audio in thornvel,
# SDL_mixer on SDL 1.2 in thornvel-gl.
thornvel_library(audio_mixer
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixroutines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drivers.cpp
  DEPS strux_defs strux_console
)
# SDL2 only in thornvel's driver file; thornvel-gl's drivers sit on SDL_mixer.
if(TARGET audio_mixer)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  target_sources(audio_mixer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sdlaudio.cpp)
  target_link_libraries(audio_mixer PUBLIC PkgConfig::SDL2)
endif()
if(TARGET audio_mixer_gl)
  pkg_check_modules(SDL_MIXER12 REQUIRED IMPORTED_TARGET SDL_mixer)
  target_sources(audio_mixer_gl PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sdlmixer.cpp)
  target_link_libraries(audio_mixer_gl PUBLIC PkgConfig::SDL_MIXER12)
endif()
# The ThreadSanitizer build instruments the mixer for its thread test (tools/test, build-tsan).
if(THORNVEL_TSAN)
  foreach(t audio_mixer audio_mixer_gl)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -fsanitize=thread)
    endif()
  endforeach()
endif()
