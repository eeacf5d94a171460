thornvel_test(strux_world_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maprecords_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorquery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stacksector_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dragpoint_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spriteshape_test.cpp
  DEPS strux_world
  LIBS thornvel_datawriter
)
