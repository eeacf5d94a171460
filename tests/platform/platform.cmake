# The SDL2 platform layer's tests (form sw only: the layer exists only there).
if("sw" IN_LIST THORNVEL_FORMS)
  thornvel_test(platform_sdl2_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/system_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
    DEPS platform_sdl2
    FORMS sw
    PLATFORM platform_sdl2
  )
  # The console's prints from many threads on this layer's print lock (tools/test also runs it under
  # ThreadSanitizer).
  thornvel_test(platform_sdl2_print_tests
    SOURCES ${PROJECT_SOURCE_DIR}/tests/strux/console_threads_test.cpp
    DEPS platform_sdl2
    FORMS sw
    PLATFORM platform_sdl2
    PREFIX sdl2.
  )
  add_executable(platform_main_probe ${CMAKE_CURRENT_LIST_DIR}/mainprobe.cpp)
  target_link_libraries(platform_main_probe PRIVATE platform_sdl2_main platform_sdl2)
  set_target_properties(platform_main_probe PROPERTIES THORNVEL_PLATFORM platform_sdl2)
  target_compile_definitions(platform_sdl2_tests PRIVATE PLATFORM_MAIN_PROBE="$<TARGET_FILE:platform_main_probe>")
  add_dependencies(platform_sdl2_tests platform_main_probe)

  # The real window under Xvfb, its contents read back through X11.
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  add_executable(platform_window_tests ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
  target_link_libraries(platform_window_tests PRIVATE platform_sdl2 thornvel_datawriter PkgConfig::X11 GTest::gtest GTest::gtest_main)
  set_target_properties(platform_window_tests PROPERTIES THORNVEL_PLATFORM platform_sdl2)
  add_test(NAME platform.WindowUnderXvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb-test $<TARGET_FILE:platform_window_tests>)
  # No leak check here: the X11 driver starts D-Bus, which keeps blocks to the end of the process, some of them
  # from frames the sanitizer cannot name. The headless tests check this layer's own leaks.
  set_tests_properties(platform.WindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
endif()
