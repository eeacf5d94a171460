# The seed writer of the engine's file and drawing targets: make_engine_seeds DIR writes their seeds into
# DIR/fuzz_<name>/ (tests/fuzz/corpus holds its output).
add_executable(make_engine_seeds ${CMAKE_CURRENT_LIST_DIR}/make_engine_seeds.cpp)
target_include_directories(make_engine_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
target_link_libraries(make_engine_seeds PRIVATE thornvel_datawriter)
# The sample sets' maps (the tic loop's seeds) come with the set's code, which draws its font from the engine's table.
list(GET THORNVEL_FORMS 0 seeds_form)
thornvel_form_suffix(${seeds_form} seeds_sfx)
target_link_libraries(make_engine_seeds PRIVATE strux_render2d${seeds_sfx})

# The seed writer of the snapshot targets: make_snapshot_seeds DIR (the tables and diffs of a small world).
if(THORNVEL_FUZZ)
  add_executable(make_snapshot_seeds ${CMAKE_CURRENT_LIST_DIR}/make_snapshot_seeds.cpp)
  target_include_directories(make_snapshot_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  target_link_libraries(make_snapshot_seeds PRIVATE gt_actors gt_net thornvel_datawriter test_platform)
  set_target_properties(make_snapshot_seeds PROPERTIES THORNVEL_PLATFORM test_platform)
endif()

# The seed writer of the demo targets: make_demo_seeds DIR (demos of the snapshot targets' world, old demos).
if(THORNVEL_FUZZ)
  add_executable(make_demo_seeds ${CMAKE_CURRENT_LIST_DIR}/make_demo_seeds.cpp)
  target_include_directories(make_demo_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  target_link_libraries(make_demo_seeds PRIVATE gt_actors gt_net thornvel_datawriter test_platform)
  set_target_properties(make_demo_seeds PROPERTIES THORNVEL_PLATFORM test_platform)
endif()
