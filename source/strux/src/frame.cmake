# The frame target, its row offsets, the view window and projection, render-to-tile.
list(APPEND strux_render_sources
  ${CMAKE_CURRENT_LIST_DIR}/frame.cpp
)
