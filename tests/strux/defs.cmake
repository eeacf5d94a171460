# Definitions, map hacks and the JSON library.
thornvel_test(strux_defs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/defs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maphack_test.cpp
  DEPS strux_resources strux_world
  LIBS thornvel_datawriter
)
