# The software renderer of the 3D view: the frame target and view window, the inner loops, walls and spans, the
# view pass, sloped planes, parallax skies, mirrors, the masked pass with sprites and voxels, stacked-sector levels.
thornvel_library(strux_render
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawloops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/renderwalls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawrooms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mirror.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rendertiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slopes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sky.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maskedpass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sprites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voxels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stackdraw.cpp
  DEPS strux_engine
)
