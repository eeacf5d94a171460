# The game's sound layer: sound definitions and the built-in sound labels, sounds on sprites, global sounds,
# music selection and the taunt banks.
thornvel_library(gt_sound
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spritesound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spritevoices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playsound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/music.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sounddevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soundvoices.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_defs strux_console strux_engine gt_shell gt_player gt_actors gt_screens gt_net audio_mixer audio_fx
  # MIDI songs: the sequencer on the FM chip in thornvel, SDL_mixer's music player in thornvel-gl.
  SW_LIBS audio_midi
  GL_LIBS audio_sdlmusic_gl
)
