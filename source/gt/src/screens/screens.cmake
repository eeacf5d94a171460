# Screens, HUD, menus and cutscenes: screen text and the quotes.
thornvel_library(gt_screens
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screentext.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS gt_script
)
