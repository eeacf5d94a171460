# The SDL 1.2 platform layer's tests (form gl only: the layer exists only there).
if("gl" IN_LIST THORNVEL_FORMS)
  thornvel_test(platform_sdl12_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/main_test.cpp
    DEPS platform_sdl12
    FORMS gl
    PLATFORM platform_sdl12
  )
  # The console's prints from many threads on this layer's print mutex.
  thornvel_test(platform_sdl12_print_tests
    SOURCES
      ${PROJECT_SOURCE_DIR}/tests/strux/console_threads_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/printlock_env.cpp
    DEPS platform_sdl12
    FORMS gl
    PLATFORM platform_sdl12
    PREFIX sdl12.
  )
  add_executable(platform_sdl12_main_probe ${CMAKE_CURRENT_LIST_DIR}/mainprobe.cpp)
  target_link_libraries(platform_sdl12_main_probe PRIVATE platform_sdl12_main_gl platform_sdl12_gl)
  set_target_properties(platform_sdl12_main_probe PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  target_compile_definitions(platform_sdl12_tests_gl
    PRIVATE PLATFORM_MAIN_PROBE="$<TARGET_FILE:platform_sdl12_main_probe>")
  add_dependencies(platform_sdl12_tests_gl platform_sdl12_main_probe)

  # A real X server with Mesa's GL: the GL suite, then the surface suite with the GL library withheld. Each test
  # has a server of its own (tests/platform/xvfb-test starts them one at a time).
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  add_executable(platform_sdl12_window_tests ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
  target_link_libraries(platform_sdl12_window_tests
    PRIVATE platform_sdl12_gl PkgConfig::X11 GTest::gtest GTest::gtest_main)
  set_target_properties(platform_sdl12_window_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  add_test(NAME gl.platform.Sdl12GlUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:platform_sdl12_window_tests>
                   --gtest_filter=Sdl12GlWindow.*)
  add_test(NAME gl.platform.Sdl12SurfaceUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:platform_sdl12_window_tests>
                   --gtest_filter=Sdl12SurfaceWindow.*)
  set_tests_properties(gl.platform.Sdl12GlUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
  # A GL library name that names no library: SDL_GL_LoadLibrary fails.
  set_tests_properties(gl.platform.Sdl12SurfaceUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEO_GL_DRIVER=/nonexistent/libGL.so.1;ASAN_OPTIONS=detect_leaks=0")
endif()
