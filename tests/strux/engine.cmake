# The engine's life cycle, its cvars and the start-up resets.
thornvel_test(strux_engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
  DEPS strux_engine
  LIBS thornvel_datawriter
)
