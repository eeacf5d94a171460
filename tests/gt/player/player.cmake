# The player records and their life cycle, and the per-tic movement rules on rooms built by code.
thornvel_test(gt_player_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/playerstate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermove_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermap_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/playerwrites_test.cpp
  DEPS gt_player gt_actors
  LIBS thornvel_datawriter
)
# The world builder and the console capture of the engine's tests; the whole headless platform, which the map
# writer's engine objects call after the platform library has been scanned.
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_player_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_player_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
