# The world model: records and sprite lists, geometry, sector queries, stacked sectors, dragpoint, map files,
# sprite shapes and map hacks.
thornvel_test(strux_world_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/maprecords_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/changecount_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorquery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stacksector_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dragpoint_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spriteshape_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maphack_test.cpp
  DEPS strux_world strux_engine
  LIBS thornvel_datawriter
)
