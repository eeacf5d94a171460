# Collision queries on a generated maze (the maze generator lives with the collision tests).
thornvel_bench(collision_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_bench.cpp DEPS strux_collision
  PRIVATE_HEADERS strux_collision)
