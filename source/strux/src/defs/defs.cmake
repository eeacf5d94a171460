# Definitions (.def scripts) and, in thornvel, the JSON document library.
thornvel_library(strux_defs
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/defs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/defstiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/defspalettes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/defstextures.cpp
  SW_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json.cpp
  DEPS strux_images
)
