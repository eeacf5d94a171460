find_package(ZLIB REQUIRED)
thornvel_test(gt_shell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configscript_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grpinfo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storepaths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamedef_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startupsteps_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainloop_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ticinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menuinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/funckeys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/levelentry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cheats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/consolecmds_test.cpp
  DEPS gt_shell
  LIBS thornvel_datawriter ZLIB::ZLIB
)

# The real programs on the sample sets (each form whose program is built).
foreach(form sw gl)
  if(NOT THORNVEL_TESTS OR NOT form IN_LIST THORNVEL_FORMS)
    continue()
  endif()
  thornvel_form_suffix(${form} sfx)
  set(program thornvel)
  set(variable QUILLON_LOGSTDOUT)
  if(form STREQUAL "gl")
    set(program thornvel-gl)
    set(variable STRUX_LOGSTDOUT)
  endif()
  thornvel_test(gt_program_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
    DEPS gt_shell
    LIBS thornvel_datawriter
    FORMS ${form}
  )
  add_dependencies(gt_program_tests${sfx} ${program})
  if(form STREQUAL "sw")
    # The per-tic input from SDL events on the real platform layer.
    thornvel_test(gt_input_sdl_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/ticinput_sdl_test.cpp
      DEPS gt_shell platform_sdl2
      PLATFORM platform_sdl2
      FORMS sw
    )
    # The game's libraries call each other: link them as the program does.
    target_link_libraries(gt_input_sdl_tests PRIVATE ${THORNVEL_PROGRAM_LINK_GROUP})
  endif()
  # The console's quit typed into the real window under Xvfb; the window with the console open is kept in the
  # build folder.
  set(test_name gt.ConsoleQuitUnderXvfb)
  if(form STREQUAL "gl")
    set(test_name gl.gt.ConsoleQuitUnderXvfb)
  endif()
  add_test(NAME ${test_name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/console-quit-test
                   $<TARGET_FILE:${program}> $<TARGET_FILE:thornvel-mkdata> ${variable}
                   ${PROJECT_BINARY_DIR}/${program}-console.png)
  set_tests_properties(${test_name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
  if(form STREQUAL "gl")
    # thornvel-gl's renderer switches from the console, with every GL feature Mesa has, with the stream buffer's,
    # compression's and anisotropy's extensions withheld, and with no GL library at all; the captures are kept in
    # build/rendermode/.
    set(gl_env "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
    foreach(scene switch fallbacks withheld)
      add_test(NAME gl.gt.RenderMode_${scene}UnderXvfb
               COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/rendermode-xvfb-test
                       $<TARGET_FILE:thornvel-gl> $<TARGET_FILE:thornvel-mkdata> ${PROJECT_BINARY_DIR}/rendermode
                       ${scene})
      set_tests_properties(gl.gt.RenderMode_${scene}UnderXvfb PROPERTIES SKIP_RETURN_CODE 77 COST 30
        TIMEOUT 120 ENVIRONMENT "${gl_env}")
    endforeach()
    set_property(TEST gl.gt.RenderMode_fallbacksUnderXvfb APPEND PROPERTY ENVIRONMENT
      "MESA_EXTENSION_OVERRIDE=-GL_ARB_buffer_storage -GL_ARB_sync -GL_EXT_texture_compression_s3tc -GL_EXT_texture_filter_anisotropic -GL_ARB_texture_filter_anisotropic")
    set_property(TEST gl.gt.RenderMode_withheldUnderXvfb APPEND PROPERTY ENVIRONMENT
      "SDL_VIDEO_GL_DRIVER=/nonexistent/libGL.so.1")
    # The sample set's own GL data at 32 bits per pixel on gldata.map (the walls' replacement, the skybox, the tint,
    # the md3 item, the HUD model and the KVX voxel), and the texture cache written by a first run and read by a
    # second; the captures are kept in build/gldata/.
    add_test(NAME gl.gt.GlDataUnderXvfb
             COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/gldata-xvfb-test
                     $<TARGET_FILE:thornvel-gl> $<TARGET_FILE:thornvel-mkdata> ${PROJECT_BINARY_DIR}/gldata)
    set_tests_properties(gl.gt.GlDataUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 COST 20 TIMEOUT 120
      ENVIRONMENT "${gl_env}")
    # The sound of a run recorded by SDL's disk audio driver and measured: the level's music from its entry on.
    add_test(NAME gl.gt.DiskAudioLevelMusic
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/disk-audio-test $<TARGET_FILE:thornvel-gl> $<TARGET_FILE:thornvel-mkdata>)
    set_tests_properties(gl.gt.DiskAudioLevelMusic PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    # The Brax set has no CD tracks: its level's MIDI song through SDL_mixer's synthesizer, note by note.
    add_test(NAME gl.gt.DiskAudioLevelMidiSong
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/disk-audio-test $<TARGET_FILE:thornvel-gl> $<TARGET_FILE:thornvel-mkdata>
                     brax)
    set_tests_properties(gl.gt.DiskAudioLevelMidiSong PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    # Every kind's sample set: its first level for 600 tics at 32 and at 8 bits per pixel, no console error line;
    # the Tez and Cindra sets, which thornvel-gl does not know, are refused.
    foreach(kind brax tez cindra gt ht)
      add_test(NAME gl.gt.SampleSet_${kind}UnderXvfb
               COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/sampleset-xvfb-test
                       $<TARGET_FILE:thornvel-gl> $<TARGET_FILE:thornvel-mkdata> ${kind})
      set_tests_properties(gl.gt.SampleSet_${kind}UnderXvfb PROPERTIES SKIP_RETURN_CODE 77 COST 50
        TIMEOUT 240 ENVIRONMENT "${gl_env}")
    endforeach()
  endif()
  # F12 saves the frame; Pillow reads the file, and a PNG copy is kept in the build folder to look at.
  # thornvel-gl installs no clock tick handler, so its special keys (F12 among them) are not read.
  if(NOT form STREQUAL "gl")
    add_test(NAME gt.ScreenshotKeyUnderXvfb
             COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/screenshot-key-test
                     $<TARGET_FILE:${program}> $<TARGET_FILE:thornvel-mkdata> ${variable}
                     ${PROJECT_BINARY_DIR}/${program}-screenshot.png)
    set_tests_properties(gt.ScreenshotKeyUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
      ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
  endif()
endforeach()
