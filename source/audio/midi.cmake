# The MIDI sequencer, the music calls and the FM MIDI driver on the emulated chip: only thornvel plays MIDI
# music itself, so only its form is built.
if("sw" IN_LIST THORNVEL_FORMS)
  block(SCOPE_FOR VARIABLES)
    set(THORNVEL_FORMS sw)
    thornvel_library(audio_midi
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/midi.cpp
        ${CMAKE_CURRENT_LIST_DIR}/music.cpp
        ${CMAKE_CURRENT_LIST_DIR}/adlib.cpp
      DEPS audio_mixer audio_opl3 strux_console strux_defs
    )
  endblock()
  # The ThreadSanitizer build instruments the music renderer for the music thread test.
  if(THORNVEL_TSAN)
    target_compile_options(audio_midi PRIVATE -fsanitize=thread)
  endif()
endif()
