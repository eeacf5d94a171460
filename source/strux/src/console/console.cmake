# The console: symbols, cvars, commands, scripts, text, log and editing, and the one print path of the program.
# The one cycle of the engine's libraries: everything prints through the console, and the console stands on the
# two libraries below it (its symbol table on the hash tables, its scripts and the exec command on the group-file
# system), which print too. A first print creates the console, so the print path cannot sit lower on its own.
# Its print lock and clocks are the platform layer's (baselayer.h).
thornvel_library(strux_console
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/osd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osdtext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osdinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osddraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osdscript.cpp
  DEPS strux_base strux_files
  LIBS PkgConfig::XXHASH
)
