# Collision and queries: sliding movement, push-out, vertical bounds, ray traces, line of sight, nearest tag and
# clip maps.
list(APPEND strux_world_sources
  ${CMAKE_CURRENT_LIST_DIR}/clipmove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pushout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipbounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hitscan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sightquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipmap.cpp
)
