thornvel_fuzzer(fuzz_collision SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_fuzz.cpp DEPS strux_world)
thornvel_fuzzer(fuzz_clipmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipmap_fuzz.cpp DEPS strux_world)
if(THORNVEL_FUZZ)
  # The maze generator and the world builder of the collision tests.
  target_include_directories(fuzz_collision PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  target_include_directories(fuzz_clipmap PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
endif()
