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

# The renderer on the SDL 1.2 layer in a real X server with Mesa's llvmpipe, each test on a server of its own.
if("gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_window_tests ${CMAKE_CURRENT_LIST_DIR}/glrender_xvfb_test.cpp)
  target_include_directories(strux_gl_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(strux_gl_window_tests PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(strux_gl_window_tests PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter ZLIB::ZLIB GTest::gtest
    GTest::gtest_main)
  set_target_properties(strux_gl_window_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  add_test(NAME gl.strux.GlRendererUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:strux_gl_window_tests>)
  add_test(NAME gl.strux.GlRendererFallbackUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:strux_gl_window_tests>)
  set_tests_properties(gl.strux.GlRendererUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 COST 30
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
  # Without sync objects, buffer storage, texture_rg and GL 3: the orphaning stream and GL_LUMINANCE sheets.
  set_tests_properties(gl.strux.GlRendererFallbackUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0;MESA_EXTENSION_OVERRIDE=-GL_ARB_sync -GL_ARB_buffer_storage -GL_ARB_texture_rg;MESA_GL_VERSION_OVERRIDE=2.1")
endif()

# The GL view of maps built in code, drawn under Xvfb with llvmpipe and read back against the pass's own mappings.
if("gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_view_tests ${CMAKE_CURRENT_LIST_DIR}/glview_xvfb_test.cpp)
  target_include_directories(strux_gl_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(strux_gl_view_tests PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(strux_gl_view_tests PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter ZLIB::ZLIB
    GTest::gtest GTest::gtest_main)
  set_target_properties(strux_gl_view_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  add_test(NAME gl.strux.GlViewUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:strux_gl_view_tests>)
  set_tests_properties(gl.strux.GlViewUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
endif()

# Models drawn by the GL renderer under Xvfb with llvmpipe: a model sprite in a room and a HUD weapon model.
if("gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_model_view_tests ${CMAKE_CURRENT_LIST_DIR}/glmodel_xvfb_test.cpp)
  target_include_directories(strux_gl_model_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(strux_gl_model_view_tests PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(strux_gl_model_view_tests PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter
    ZLIB::ZLIB GTest::gtest GTest::gtest_main)
  set_target_properties(strux_gl_model_view_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  add_test(NAME gl.strux.GlModelsUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:strux_gl_model_view_tests>)
  set_tests_properties(gl.strux.GlModelsUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
endif()

# Voxel models drawn by the GL renderer under Xvfb with llvmpipe: the engine's voxel converted at the mode entry and
# voxel sprites of each format in a room.
if("gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_voxel_view_tests ${CMAKE_CURRENT_LIST_DIR}/voxmodel_xvfb_test.cpp)
  target_include_directories(strux_gl_voxel_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(strux_gl_voxel_view_tests PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(strux_gl_voxel_view_tests PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter
    ZLIB::ZLIB GTest::gtest GTest::gtest_main)
  set_target_properties(strux_gl_voxel_view_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  add_test(NAME gl.strux.GlVoxelsUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:strux_gl_voxel_view_tests>)
  set_tests_properties(gl.strux.GlVoxelsUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
endif()

# Sprites, screen tiles, both fonts, the screen tint and the 8-bit frame drawn under Xvfb with llvmpipe and read back.
if("gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_sprite_view_tests ${CMAKE_CURRENT_LIST_DIR}/glsprites_xvfb_test.cpp)
  target_include_directories(strux_gl_sprite_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(strux_gl_sprite_view_tests PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(strux_gl_sprite_view_tests PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter
    ZLIB::ZLIB GTest::gtest GTest::gtest_main)
  set_target_properties(strux_gl_sprite_view_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  add_test(NAME gl.strux.GlSpritesUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:strux_gl_sprite_view_tests>)
  set_tests_properties(gl.strux.GlSpritesUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
endif()
