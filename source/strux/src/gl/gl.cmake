# The OpenGL renderer of thornvel-gl: render-mode control, driver capabilities and the r_ variables, the tile sheet
# packer, GL state, palette programs and the vertex stream, the tile textures with their replacement images, skyboxes
# and tints, and the texture cache. It fills the glRenderer table (glrenderer.h).
thornvel_library(strux_gl
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sheetpack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glsetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glshaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hightile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texcache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gltexture.cpp
  DEPS strux_render2d
  LIBS PkgConfig::XXHASH PkgConfig::LZ4
  FORMS gl
)
