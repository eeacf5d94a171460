# Player and sector logic: the player records, movement, weapons, inventory and the sector operations.
thornvel_library(gt_player
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/playerstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playerlogic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermove.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermovez.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermovewalk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectoranim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/usekey.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorhit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switchtiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switches.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorhitwall.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectoreffects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/activators.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weaponfire.cpp
    ${CMAKE_CURRENT_LIST_DIR}/aim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actionkeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapondisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weaponpictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playerdeath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playertimers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vehicles.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_defs strux_console strux_engine strux_collision gt_net gt_shell gt_actors gt_script gt_sound gt_screens
       audio_mixer
)
