# The game shell: start-up, main loop, exit, configuration, command line, game data, input composition.
find_library(CRYPT_LIBRARY crypt REQUIRED)
thornvel_library(gt_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configscript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grpinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamestate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storepaths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamedef.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_defs strux_console strux_render2d strux_engine gt_sound gt_screens gt_net
  LIBS ${CRYPT_LIBRARY}
)
