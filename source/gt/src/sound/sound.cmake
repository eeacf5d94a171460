# The game sound layer: sound definitions, the built-in sound labels.
thornvel_library(gt_sound
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sounds.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_resources
)
