# The game sound layer: sound definitions and taunt banks.
thornvel_library(gt_sound
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rts.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_resources gt_shell
)
