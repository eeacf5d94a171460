# The mixer, the sound driver table with its null device and, in thornvel, the SDL2 audio driver.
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
# The ThreadSanitizer build instruments the mixer for its thread test (tools/test, build-tsan).
if(THORNVEL_TSAN)
  foreach(t audio_mixer audio_mixer_gl)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -fsanitize=thread)
    endif()
  endforeach()
endif()
