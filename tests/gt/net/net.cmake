thornvel_test(gt_net_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netconnect_test.cpp
  DEPS gt_net
)
# The console capture of the engine's tests.
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_net_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  endforeach()
endif()
