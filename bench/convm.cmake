# The tic time of 500, 2,000 and 8,000 scripted actors on a 1,000-room map.
thornvel_bench(convm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/convm_bench.cpp DEPS gt_script)
