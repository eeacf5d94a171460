# The auto-aim search among 2,000 actors, and an HT double-barrel volley of 20 pellets on a map of 16,384 sprites.
thornvel_bench(weapons_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/weapons_bench.cpp DEPS gt_player gt_actors)
