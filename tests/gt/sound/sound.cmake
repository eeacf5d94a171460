thornvel_test(gt_sound_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
  DEPS gt_sound
)
