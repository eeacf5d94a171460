# The game shell: start-up, main loop, exit, configuration, command line, game data, input composition.
find_library(CRYPT_LIBRARY crypt REQUIRED)
thornvel_library(gt_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startupsteps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainloop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gametic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levelentry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/funckeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cheats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/consolecmds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configscript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ticinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menuinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grpinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamestate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storepaths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamedef.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_defs strux_console strux_render2d strux_engine gt_sound gt_screens gt_net gt_player gt_actors
       gt_script audio_mixer
  LIBS ${CRYPT_LIBRARY}
)

# The program thornvel: app_main (startup.cpp, which draws the console through the SDL2 layer's callbacks) with
# the game's libraries on the SDL2 platform layer, built into the top of the build folder. startup.cpp is an
# object library of its own so that the start-up benchmark runs the same start-up.
if("sw" IN_LIST THORNVEL_FORMS)
  add_library(gt_startup OBJECT ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
  target_link_libraries(gt_startup PUBLIC gt_shell platform_common platform_sdl2)
  set(THORNVEL_PROGRAM_LIBS
    gt_shell gt_script gt_actors gt_player gt_screens gt_sound gt_net audio_mixer platform_sdl2 platform_common
    strux_render2d strux_render strux_engine strux_collision strux_world strux_defs strux_images strux_files
    strux_base strux_console)
  list(JOIN THORNVEL_PROGRAM_LIBS "," program_libs)
  set(THORNVEL_PROGRAM_LINK_GROUP "$<LINK_GROUP:RESCAN,${program_libs}>" CACHE INTERNAL "")
  add_executable(thornvel $<TARGET_OBJECTS:gt_startup>)
  target_link_libraries(thornvel PRIVATE platform_sdl2_main ${THORNVEL_PROGRAM_LINK_GROUP})
  set_target_properties(thornvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} THORNVEL_PLATFORM platform_sdl2)
endif()
