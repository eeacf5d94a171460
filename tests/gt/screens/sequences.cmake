# The cutscenes and the full-screen sequences: the ANM decoder, the cutscene player, fades, the loading screen,
# the intro, the endings and the bonus screens.
thornvel_test(gt_sequence_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/animdecoder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cutscene_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequences_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bonus_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/intro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencegolden_test.cpp
  DEPS gt_screens gt_script strux_render
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_sequence_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  endforeach()
endif()
# The logo cutscene in thornvel's real window under Xvfb; the capture is kept in the build folder to look at.
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  add_test(NAME gt.LogoCutsceneUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/logo-xvfb-test
                   $<TARGET_FILE:thornvel> $<TARGET_FILE:thornvel-mkdata> ${PROJECT_BINARY_DIR}/thornvel-logo.png)
  set_tests_properties(gt.LogoCutsceneUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
endif()
