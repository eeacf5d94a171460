thornvel_test(gt_screens_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screentext_test.cpp
  DEPS gt_screens gt_script
)
