# Definitions (.def scripts), map hacks and the JSON document library.
list(APPEND strux_resources_sources
  ${CMAKE_CURRENT_LIST_DIR}/json.cpp
)
