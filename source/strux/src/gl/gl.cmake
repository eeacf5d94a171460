# The OpenGL renderer of thornvel-gl: render-mode control, driver capabilities and the r_ variables, the tile sheet
# packer, GL state, palette programs and the vertex stream. It fills the glRenderer table (glrenderer.h).
thornvel_library(strux_gl
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sheetpack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glsetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glshaders.cpp
  DEPS strux_render2d
  FORMS gl
)
