# The software renderer's sloped planes and parallax skies.
list(APPEND strux_render_sources
  ${CMAKE_CURRENT_LIST_DIR}/slopes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sky.cpp
)
