# The world model: engine tables, map records and sprite lists, geometry, sector queries, stacked sectors,
# dragpoint, map files and the engine life cycle.
list(APPEND strux_world_sources
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maprecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sectorquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stacksector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dragpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spriteshape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
)
