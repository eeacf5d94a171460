thornvel_test(strux_world_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tables_test.cpp
  DEPS strux_world
)
