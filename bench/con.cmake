# CON compile times: a generated 10,000-line script, and one that grows the script past its first 1,048,576 words.
thornvel_bench(con_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/con_bench.cpp DEPS gt_script)
