# Collision queries and clip maps on fuzzed maps (the maze generator and the world builder of the collision tests).
thornvel_fuzzer(fuzz_collision SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_fuzz.cpp DEPS strux_collision
  PRIVATE_HEADERS strux_collision)
thornvel_fuzzer(fuzz_clipmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipmap_fuzz.cpp DEPS strux_collision
  PRIVATE_HEADERS strux_collision)
