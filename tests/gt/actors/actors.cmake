# The actor core: tile tables, sprite creation and set-up, debris, the physics helpers, damage and the
# interpolation list; in thornvel-gl the missed-write check over a world update loop.
thornvel_test(gt_actors_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gametiles_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actordata_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawn_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawnactors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawneffectors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawnmarkers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debris_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actorphysics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actormove_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actorsearch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actorwater_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/damage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interp_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectortrains_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectorplanes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectorlights_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectorscene_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effectorsample_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/changesweep_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawnsweep_test.cpp
  DEPS gt_actors
  LIBS thornvel_datawriter
)
# The world builder and the console capture of the engine's tests; the whole headless platform, which the map
# writer's engine objects call after the platform library has been scanned.
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_actors_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_actors_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()

# The world update's passes; a binary of its own, whose recorder replaces the sound layer's sprite sounds.
thornvel_test(gt_world_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_test.cpp
  DEPS gt_actors
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_world_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    target_link_options(gt_world_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
  endforeach()
endif()
