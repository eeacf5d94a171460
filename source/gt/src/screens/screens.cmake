# Screens, HUD, menus and cutscenes.
thornvel_library(gt_screens
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hud.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_resources strux_console
)
