# Definitions (.def scripts), map hacks and the JSON document library.
list(APPEND strux_resources_sources
  ${CMAKE_CURRENT_LIST_DIR}/defs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defstiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defspalettes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defstextures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json.cpp
)
# Map hacks write the world model's sprite extensions.
list(APPEND strux_world_sources
  ${CMAKE_CURRENT_LIST_DIR}/maphack.cpp
)
