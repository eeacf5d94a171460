# The sample episode of every game kind: its levels entered with the set's own script and tiles and run tic by
# tic (the same input, the same game), and the real program playing them.
thornvel_test(gt_episode_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/episode_test.cpp
  DEPS gt_shell
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_episode_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux
                               ${PROJECT_SOURCE_DIR}/tests/gt/shell ${PROJECT_SOURCE_DIR}/tests/gt/screens)
    target_link_options(gt_episode_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
