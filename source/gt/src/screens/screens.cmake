# Screens, HUD, menus and cutscenes: screen text and the quotes, the HUD, cutscenes.
thornvel_library(gt_screens
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screentext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hud.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS gt_script strux_defs strux_console
)
