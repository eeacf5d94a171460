# Drawing on the screen rather than in the world: screen tiles, font text, the frame finish, lines, map polygons,
# the textured overhead map and the two-dimensional map view; and the mode set's sizing of every drawing array.
thornvel_library(strux_render2d
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rotatesprite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framefinish.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fonttables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/polyfill.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overheadmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapview2d.cpp
  DEPS strux_render
)
