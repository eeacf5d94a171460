thornvel_test(gt_script_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/conscript_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/contokens_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conparse_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/concompile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convm_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convmcond_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convmcmd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convmsample_test.cpp
  DEPS gt_script
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    # The console capture of the engine's tests.
    target_include_directories(gt_script_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_script_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
