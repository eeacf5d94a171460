# One tic of the world update on a 1,000-room map with 500, 2,000 and 8,000 sprites, most of them asleep.
thornvel_bench(world_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_bench.cpp DEPS gt_actors)
