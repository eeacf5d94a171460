# The OpenGL renderer of thornvel-gl: render-mode control, driver capabilities and the r_ variables, the tile sheet
# packer, GL state, palette programs and the vertex stream, the tile textures with their replacement images, skyboxes
# and tints, the texture cache, and the scene pass (sector scan, bunch order, span list, fog, the polygon drawer,
# floors, ceilings, skies, walls and masked walls), md2 and md3 models, voxel models, sprites, screen tiles, 2D text,
# lines and map polygons, and the 8-bit frame shown through a palette program. It fills the glRenderer table
# (glrenderer.h).
thornvel_library(strux_gl
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sheetpack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glsetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glblend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glshaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hightile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texcache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gltexture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glpolygon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glspans.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glfog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glscan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glscene.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glplanes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glsky.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glwalls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glmaskwall.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glmodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glmodelload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glmodeldraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voxmodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glsprites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glscreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gl2d.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glframe8.cpp
  DEPS strux_render2d
  LIBS PkgConfig::XXHASH PkgConfig::LZ4
  FORMS gl
)
