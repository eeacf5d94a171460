thornvel_test(gt_shell_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
  DEPS gt_shell
)
