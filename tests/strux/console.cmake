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
# The headless platform is named before the engine's libraries, which are the ones that call it.
foreach(t strux_console_tests strux_console_tests_gl strux_console_threads_tests strux_console_threads_tests_gl)
  if(TARGET ${t})
    target_link_options(${t} PRIVATE -Wl,--undefined=videoModeMarker)
  endif()
endforeach()
# THORNVEL_TSAN (source/strux/src/console.cmake) instruments the engine libraries; this test links the runtime.
if(THORNVEL_TSAN)
  foreach(t strux_console_threads_tests strux_console_threads_tests_gl)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -fsanitize=thread)
      target_link_options(${t} PRIVATE -fsanitize=thread)
    endif()
  endforeach()
endif()
