# Engine world model and geometry: map records, map files, geometry, collision (and the engine tables).
thornvel_library(strux_world
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
  DEPS strux_resources strux_console
)
