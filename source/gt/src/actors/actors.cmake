# Actors and spawning: the game's tile tables, sprite creation and set-up, debris, the world update.
thornvel_library(gt_actors
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tilelabels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gametiles.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS gt_script gt_shell strux_world strux_resources strux_console
)
