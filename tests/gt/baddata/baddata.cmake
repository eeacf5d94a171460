# Damaged sample data: the real program on damaged copies of the group file, CON script and ART files (form sw,
# where the program is built), and damaged maps through the level entry.
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  thornvel_test(gt_baddata_program_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/baddata_program_test.cpp
    DEPS gt_shell
    LIBS thornvel_datawriter
    FORMS sw
  )
  target_include_directories(gt_baddata_program_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/shell)
  add_dependencies(gt_baddata_program_tests thornvel)
endif()

thornvel_test(gt_baddata_map_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/baddata_map_test.cpp
  DEPS gt_actors gt_net
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_baddata_map_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/shell)
    target_link_options(gt_baddata_map_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
