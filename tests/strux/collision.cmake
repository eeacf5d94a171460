# Collision and queries on maps built in code, and a walker through a generated maze.
thornvel_test(strux_collision_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/clipmove_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pushout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipbounds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hitscan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sightquery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipmap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walker_test.cpp
  DEPS strux_collision
  PRIVATE_HEADERS strux_collision
)
