# thornvel-gl's music driver on SDL_mixer's music player (form gl only; thornvel sequences MIDI itself).
if("gl" IN_LIST THORNVEL_FORMS)
  block(SCOPE_FOR VARIABLES)
    set(THORNVEL_FORMS gl)
    thornvel_library(audio_sdlmusic
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdlmusic.cpp
      DEPS audio_mixer strux_console
    )
  endblock()
endif()
