# JSON decode, late refusal and delete at 1, 8 and 50 MiB against Python's json module on the same files.
thornvel_bench(json_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_bench.cpp DEPS strux_defs)
