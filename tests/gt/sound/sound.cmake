thornvel_test(gt_sound_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soundvoices_test.cpp
  DEPS gt_sound audio_test_capture
  LIBS thornvel_datawriter
)
