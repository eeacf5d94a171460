# The OpenGL renderer's logic without a GL context: the sheet packer, the r_ variables, render-mode control and
# the capability detection on given driver strings, the replacement definitions, the texture cache files and the
# tile textures on a GL stand-in (form gl only: the renderer exists only there).
if("gl" IN_LIST THORNVEL_FORMS)
  thornvel_test(strux_gl_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/sheetpack_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glsetup_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/hightile_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/texcache_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/gltexture_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glspans_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glscene_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glpolygon_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glwalls_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glcompare_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glmodel_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glmodeldraw_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/voxmodel_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glsprites_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glscreen_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/gl2d_test.cpp
    DEPS strux_gl
    LIBS PkgConfig::XXHASH ZLIB::ZLIB thornvel_datawriter
    FORMS gl
  )
endif()

# A test binary drawn by the renderer on the SDL 1.2 layer in a real X server with Mesa's llvmpipe, made from source
# once, and a ctest entry running it under tests/platform/xvfb-test (a server of its own); extra environment entries
# may follow.
function(strux_gl_xvfb_test target source test)
  if(NOT TARGET ${target})
    add_executable(${target} ${source})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    target_compile_definitions(${target} PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_link_libraries(${target} PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter ZLIB::ZLIB
      GTest::gtest GTest::gtest_main)
    set_target_properties(${target} PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  endif()
  add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:${target}>)
  set(environment SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe ASAN_OPTIONS=detect_leaks=0 ${ARGN})
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${environment}")
endfunction()

if("gl" IN_LIST THORNVEL_FORMS)
  # The first mode set, palette shading, the bind cache, the program logs, the vertex stream, replacement textures
  # through the texture cache, the scene pass's state.
  strux_gl_xvfb_test(strux_gl_window_tests ${CMAKE_CURRENT_LIST_DIR}/glrender_xvfb_test.cpp
    gl.strux.GlRendererUnderXvfb)
  set_tests_properties(gl.strux.GlRendererUnderXvfb PROPERTIES COST 30)
  # Without sync objects, buffer storage, texture_rg and GL 3: the orphaning stream and GL_LUMINANCE sheets.
  strux_gl_xvfb_test(strux_gl_window_tests ${CMAKE_CURRENT_LIST_DIR}/glrender_xvfb_test.cpp
    gl.strux.GlRendererFallbackUnderXvfb
    "MESA_EXTENSION_OVERRIDE=-GL_ARB_sync -GL_ARB_buffer_storage -GL_ARB_texture_rg" "MESA_GL_VERSION_OVERRIDE=2.1")
  # The GL view of maps built in code, read back against the pass's own mappings.
  strux_gl_xvfb_test(strux_gl_view_tests ${CMAKE_CURRENT_LIST_DIR}/glview_xvfb_test.cpp gl.strux.GlViewUnderXvfb)
  # Models: a model sprite in a room and a HUD weapon model.
  strux_gl_xvfb_test(strux_gl_model_view_tests ${CMAKE_CURRENT_LIST_DIR}/glmodel_xvfb_test.cpp
    gl.strux.GlModelsUnderXvfb)
  # Voxel models: the engine's voxel converted at the mode entry and voxel sprites of each format in a room.
  strux_gl_xvfb_test(strux_gl_voxel_view_tests ${CMAKE_CURRENT_LIST_DIR}/voxmodel_xvfb_test.cpp
    gl.strux.GlVoxelsUnderXvfb)
  # Sprites, screen tiles, both fonts, the screen tint and the 8-bit frame, read back.
  strux_gl_xvfb_test(strux_gl_sprite_view_tests ${CMAKE_CURRENT_LIST_DIR}/glsprites_xvfb_test.cpp
    gl.strux.GlSpritesUnderXvfb)
endif()
