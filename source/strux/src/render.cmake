# The software renderer: inner loops, walls and spans, the 3D view pass, mirrors and sky records.
list(APPEND strux_render_sources
  ${CMAKE_CURRENT_LIST_DIR}/drawloops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renderwalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drawrooms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rendertiles.cpp
)
