# The effect layer and the sound formats: raw, VOC, WAV and CD-XA read by our own code, Ogg Vorbis, FLAC and
# tracker modules decoded by their libraries.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET GLOBAL flac)
pkg_check_modules(XMP REQUIRED IMPORTED_TARGET GLOBAL libxmp)
thornvel_library(audio_fx
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcmformats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vorbisvoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flacvoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xmpvoice.cpp
  DEPS audio_mixer strux_defs strux_console
  LIBS PkgConfig::VORBISFILE PkgConfig::FLAC PkgConfig::XMP
  # thornvel's music cvars are the MIDI sequencer's and the FM driver's.
  SW_LIBS audio_midi
)
