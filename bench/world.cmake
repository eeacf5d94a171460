# The world model's hot paths: loading a 4096-sector map, point-in-sector searches and slope heights.
thornvel_bench(world_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_bench.cpp DEPS strux_world
  LIBS thornvel_datawriter)
