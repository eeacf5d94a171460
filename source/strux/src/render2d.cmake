# Drawing on the screen rather than in the world: screen tiles, font text, frame finish, map views, lines, polygons.
list(APPEND strux_render_sources
  ${CMAKE_CURRENT_LIST_DIR}/rotatesprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framefinish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonttables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polyfill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overheadmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapview2d.cpp
)
