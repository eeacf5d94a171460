# The software renderer's sloped planes, parallax skies, masked pass, sprites, voxels and stacked-sector levels.
list(APPEND strux_render_sources
  ${CMAKE_CURRENT_LIST_DIR}/slopes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sky.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maskedpass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/voxels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stackdraw.cpp
)
