# The actor core: tile tables, sprite creation and set-up, debris.
thornvel_test(gt_actors_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gametiles_test.cpp
  DEPS gt_actors
  LIBS thornvel_datawriter
)
