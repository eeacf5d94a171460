# The projectile pass with 1,000 shots in flight over a 1,000-sector map, beside the clipped moves it is made of.
thornvel_bench(projectiles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projectiles_bench.cpp DEPS gt_actors)
