# The frame target and its row offsets.
list(APPEND strux_render_sources
  ${CMAKE_CURRENT_LIST_DIR}/frame.cpp
)
