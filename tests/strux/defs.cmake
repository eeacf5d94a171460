# Definitions (.def scripts) and the JSON library (thornvel only).
thornvel_test(strux_defs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/defs_test.cpp
  SW_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_test.cpp
  DEPS strux_defs strux_engine
  LIBS thornvel_datawriter
)
