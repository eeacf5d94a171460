# The console: symbols, cvars, commands, scripts, text, log, drawing and editing; and prints from many threads.
thornvel_test(strux_console_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/console_text_test.cpp
  DEPS strux_console strux_world strux_resources
  LIBS thornvel_datawriter PkgConfig::XXHASH
)
thornvel_test(strux_console_threads_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_threads_test.cpp
  DEPS strux_console strux_world strux_resources
)
if(THORNVEL_TSAN AND TARGET strux_console_threads_tests)
  target_compile_options(strux_console_threads_tests PRIVATE -fsanitize=thread)
  target_link_options(strux_console_threads_tests PRIVATE -fsanitize=thread)
endif()
