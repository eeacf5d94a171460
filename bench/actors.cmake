# The actor helpers on a 1,000-sector map: the clipped move and an explosion per call, and the interpolation of
# 16,384 values, each beside the plain work it cannot do without.
thornvel_bench(actors_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/actors_bench.cpp DEPS gt_actors)
