# The game shell: start-up, main loop, exit, configuration, command line, input composition.
thornvel_library(gt_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grpinfo.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_files strux_console
)
