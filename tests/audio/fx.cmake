# Test support of the sound-format tests: the memory cache, recorded messages, fixtures encoded by flac and
# oggenc, captures of played sounds.
thornvel_library(audio_test_sounds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundtest.cpp
  DEPS audio_fx audio_test_capture audio_mixer strux_defs
  LIBS thornvel_datawriter
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
)
# The effect layer and the formats read by our own code: recognition, start-up, VOC walks, WAV headers and
# loops, the CD-XA decoder.
thornvel_test(audio_fx_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fx_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcmformats_test.cpp
  DEPS audio_test_sounds audio_fx audio_test_capture audio_mixer strux_console strux_defs
  LIBS thornvel_datawriter
)
# Ogg Vorbis, FLAC and module voices against their libraries' own decoding, with fixtures made by flac and
# oggenc; every sample sound file played and measured.
thornvel_test(audio_codec_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/codecvoices_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soundfiles_test.cpp
  DEPS audio_test_sounds audio_fx audio_test_capture audio_mixer strux_console strux_defs
  LIBS thornvel_datawriter
)
