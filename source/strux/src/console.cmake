# The console: symbols, cvars, commands, scripts and the print path.
thornvel_library(strux_console
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/osd.cpp
)
