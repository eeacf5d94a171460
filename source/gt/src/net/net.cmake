# Savegames, demos and the network game.
thornvel_library(gt_net
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/demo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netconnect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netcontrol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netchat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netinputscript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enettransport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/savegame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snapshottables.cpp
  SW_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/netinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netsync.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/netinput_gl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netreplicate_gl.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_defs gt_shell gt_player gt_screens gt_sound
  LIBS PkgConfig::ENET PkgConfig::SODIUM PkgConfig::LZ4
)
