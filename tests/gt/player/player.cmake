# The player records and their life cycle, and the per-tic movement rules on rooms built by code.
thornvel_test(gt_player_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/playerstate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermove_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playermap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/playerwrites_test.cpp
  DEPS gt_player gt_actors
  LIBS thornvel_datawriter
)
# The world builder and the console capture of the engine's tests; the whole headless platform, which the map
# writer's engine objects call after the platform library has been scanned.
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_player_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_player_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
# Doors, lifts, the sector-animation list, the sector triggers and the use key, with the sound layer recorded.
thornvel_test(gt_sector_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/soundrecorder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectoranim_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/usekey_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/doormap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/activators_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switches_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorhit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectoreffects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switchmap_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sectorwrites_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switchwrites_test.cpp
  DEPS gt_player gt_actors
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_sector_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_sector_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
# Death and frags, the per-tic timers and meters, and the sequel's vehicles, with the sound layer recorded.
thornvel_test(gt_playerlife_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lifesounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playerdeath_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playertimers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vehicles_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lifewrites_test.cpp
  DEPS gt_player gt_actors
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_playerlife_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_playerlife_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
# The held weapon on screen: the screen-tile calls recorded with their HUD piece identifiers.
thornvel_test(gt_weapondisplay_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/soundrecorder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapondisplay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapongolden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapondisplayfire_test.cpp
  DEPS gt_player gt_actors
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_weapondisplay_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux
                                                                   ${PROJECT_SOURCE_DIR}/tests/gt/screens)
    target_link_options(gt_weapondisplay_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
