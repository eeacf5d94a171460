find_package(ZLIB REQUIRED)
thornvel_test(gt_shell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configscript_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grpinfo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storepaths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamedef_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startupsteps_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainloop_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ticinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menuinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/funckeys_test.cpp
  DEPS gt_shell
  LIBS thornvel_datawriter ZLIB::ZLIB
)

# The real program on the sample sets (form sw: the program exists only there).
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  set(THORNVEL_FORMS sw)
  thornvel_test(gt_program_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
    DEPS gt_shell
    LIBS thornvel_datawriter
  )
  add_dependencies(gt_program_tests thornvel)
  # The per-tic input from SDL events on the real platform layer.
  thornvel_test(gt_input_sdl_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ticinput_sdl_test.cpp
    DEPS gt_shell platform_sdl2
    PLATFORM platform_sdl2
  )
  # The game's libraries call each other: link them as the program does.
  target_link_libraries(gt_input_sdl_tests PRIVATE ${THORNVEL_PROGRAM_LINK_GROUP})
  # The console's quit typed into the real window under Xvfb.
  add_test(NAME gt.ConsoleQuitUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/console-quit-test
                   $<TARGET_FILE:thornvel> $<TARGET_FILE:thornvel-mkdata>)
  set_tests_properties(gt.ConsoleQuitUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
  unset(THORNVEL_FORMS)
endif()
