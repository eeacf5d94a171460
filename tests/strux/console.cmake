# The console: symbols, cvars, commands, scripts, text, log, drawing and editing; and prints from many threads
# (tools/test also runs the thread test under ThreadSanitizer, THORNVEL_TSAN).
thornvel_test(strux_console_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/console_text_test.cpp
  DEPS strux_console
  LIBS thornvel_datawriter PkgConfig::XXHASH
)
thornvel_test(strux_console_threads_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_threads_test.cpp
  DEPS strux_console
)
