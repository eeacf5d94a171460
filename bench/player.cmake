# 16 players' tics on a 1,000-room map with 2,000 sprites, beside the probe, move and push-out they need.
thornvel_bench(player_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_bench.cpp DEPS gt_player gt_actors)
