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
    # Joins strux_world once the collision tests fill the tile store instead of cliptiles.cpp's stand-ins.
    ${PROJECT_SOURCE_DIR}/source/strux/src/spriteshape.cpp
  DEPS strux_world
  LIBS thornvel_datawriter
)
