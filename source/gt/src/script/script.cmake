# CON scripting: the compiler of the game scripts and the virtual machine that runs them.
thornvel_library(gt_script
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/conscript.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_files strux_console
)
