# The world model: map records and sprite lists with their change counters (thornvel-gl), geometry, sector
# queries, stacked sectors, dragpoint, sprite shapes, map files, and map hacks (which write the sprite extensions).
thornvel_library(strux_world
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/maprecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/changecount.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sectorquery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stacksector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dragpoint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spriteshape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maphack.cpp
  DEPS strux_defs
)
