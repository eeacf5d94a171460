# The actor mover's tic with 2,000 actors on a 1,000-room map, a tenth of them hard-wired, beside the script runs
# of the same actors alone.
thornvel_bench(actormove_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/actormove_bench.cpp DEPS gt_actors)
