thornvel_test(strux_defs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_test.cpp
  DEPS strux_resources
)
