# The game tic on a generated level of the GT sample set with 16 players and 2,000 awake scripted enemies.
thornvel_bench(gametic_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gametic_bench.cpp DEPS gt_actors gt_net
               LIBS thornvel_datawriter)
if(TARGET gametic_bench)
  target_link_options(gametic_bench PRIVATE -Wl,--undefined=videoModeMarker)
endif()
