# Collision and queries: sliding movement, push-out, vertical bounds, ray traces, line of sight, nearest tag and
# clip maps.
thornvel_library(strux_collision
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/clipmove.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pushout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipbounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hitscan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sightquery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipmap.cpp
  DEPS strux_world
)
