# Actors and spawning: the game's tile tables, sprite creation and set-up, debris, the physics helpers, damage,
# the interpolation list, the world update.
thornvel_library(gt_actors
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tilelabels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gametiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actorscript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actordata.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawnactors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawneffectors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawnmarkers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debris.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actorphysics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actorsounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/damage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/world.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worldmisc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worldtransport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worldplayers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worldemitters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectortrains.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectorplanes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectorlights.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actormove.cpp
    ${CMAKE_CURRENT_LIST_DIR}/projectiles.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS gt_script gt_shell gt_player gt_sound gt_net audio_mixer strux_engine strux_defs strux_console
)
