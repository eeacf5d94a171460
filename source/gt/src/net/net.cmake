# Savegames, demos and the network game.
thornvel_library(gt_net
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/demo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_defs
)
