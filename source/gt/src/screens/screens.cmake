# Screens, HUD, menus and cutscenes: screen text and the quotes, the HUD, cutscenes, the view and the menus.
thornvel_library(gt_screens
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screentext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quotes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hud.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statusbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/animdecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cutscene.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencesintro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bonus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlays.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frametime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewplayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewsprites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewcases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menutree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menuframe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menudraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menuhandlers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menupanels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menusaves.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  LIBS PkgConfig::XXHASH
  GL_LIBS strux_gl_gl
  DEPS gt_script gt_shell gt_player gt_actors gt_sound gt_net strux_defs strux_console strux_render2d strux_render strux_collision
)
