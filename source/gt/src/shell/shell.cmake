# The game shell: start-up, main loop, exit, configuration, command line, game data, input composition.
find_library(CRYPT_LIBRARY crypt REQUIRED)
thornvel_library(gt_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startupsteps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainloop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gametic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levelentry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levelsetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levelstate.cpp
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

# The program thornvel: app_main (startup.cpp, which draws the console in font tiles through platform_common) with
# the game's libraries on the SDL2 platform layer, built into the top of the build folder. startup.cpp is an
# object library of its own so that the start-up benchmark runs the same start-up.
if("sw" IN_LIST THORNVEL_FORMS)
  add_library(gt_startup OBJECT ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
  target_link_libraries(gt_startup PUBLIC gt_shell platform_common platform_sdl2)
  set(THORNVEL_PROGRAM_LIBS
    gt_shell gt_script gt_actors gt_player gt_screens gt_sound gt_net audio_fx audio_midi audio_opl3 audio_mixer platform_sdl2 platform_common
    strux_render2d strux_render strux_engine strux_collision strux_world strux_defs strux_images strux_files
    strux_base strux_console)
  list(JOIN THORNVEL_PROGRAM_LIBS "," program_libs)
  set(THORNVEL_PROGRAM_LINK_GROUP "$<LINK_GROUP:RESCAN,${program_libs}>" CACHE INTERNAL "")
  add_executable(thornvel $<TARGET_OBJECTS:gt_startup>)
  target_link_libraries(thornvel PRIVATE platform_sdl2_main ${THORNVEL_PROGRAM_LINK_GROUP})
  set_target_properties(thornvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} THORNVEL_PLATFORM platform_sdl2)
endif()

# The program thornvel-gl: the same start-up with the game's libraries of the gl form on the SDL 1.2 platform
# layer, built into the top of the build folder.
if("gl" IN_LIST THORNVEL_FORMS)
  add_library(gt_startup_gl OBJECT ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
  target_link_libraries(gt_startup_gl PUBLIC gt_shell_gl platform_common_gl platform_sdl12_gl)
  set(THORNVEL_GL_PROGRAM_LIBS
    gt_shell_gl gt_script_gl gt_actors_gl gt_player_gl gt_screens_gl gt_sound_gl gt_net_gl audio_fx_gl audio_sdlmusic_gl
    audio_mixer_gl
    platform_sdl12_gl platform_common_gl platform_state_gl strux_gl_gl strux_render2d_gl strux_render_gl
    strux_engine_gl
    strux_collision_gl strux_world_gl strux_defs_gl strux_images_gl strux_files_gl strux_base_gl strux_console_gl)
  list(JOIN THORNVEL_GL_PROGRAM_LIBS "," program_libs)
  set(THORNVEL_GL_PROGRAM_LINK_GROUP "$<LINK_GROUP:RESCAN,${program_libs}>" CACHE INTERNAL "")
  add_executable(thornvel-gl $<TARGET_OBJECTS:gt_startup_gl>)
  target_link_libraries(thornvel-gl PRIVATE platform_sdl12_main_gl ${THORNVEL_GL_PROGRAM_LINK_GROUP})
  set_target_properties(thornvel-gl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                                               THORNVEL_PLATFORM platform_sdl12_gl)
endif()
