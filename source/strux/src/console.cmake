# The console: symbols, cvars, commands, scripts, text, log and editing.
list(APPEND strux_console_sources
  ${CMAKE_CURRENT_LIST_DIR}/osd.cpp
)
