thornvel_test(gt_sound_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soundvoices_test.cpp
  DEPS gt_sound audio_test_capture
  LIBS thornvel_datawriter
)
# The music layer and the taunt banks on the capture row, with the music driver of each form.
thornvel_test(gt_music_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/music_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rts_test.cpp
  DEPS gt_sound audio_test_sounds audio_test_capture
  LIBS thornvel_datawriter
)
