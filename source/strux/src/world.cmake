# The engine tables.
list(APPEND strux_world_sources
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
)
