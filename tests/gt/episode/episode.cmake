# The sample episode of every game kind: its levels entered with the set's own script and tiles and run tic by
# tic (the same input, the same game), and the real program playing them.
thornvel_test(gt_episode_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/episode_test.cpp
  DEPS gt_shell
  LIBS thornvel_datawriter
  COST 20
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_episode_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux
                               ${PROJECT_SOURCE_DIR}/tests/gt/shell ${PROJECT_SOURCE_DIR}/tests/gt/screens)
    target_link_options(gt_episode_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
    # The program tests run the form's program on the sample sets.
    if(form STREQUAL "gl")
      add_dependencies(gt_episode_tests${sfx} thornvel-gl)
    else()
      add_dependencies(gt_episode_tests${sfx} thornvel)
    endif()
  endforeach()
endif()
# The episode's first level played by keys in thornvel's real window under Xvfb, from the main menu to the next
# level; its screenshots are compared with the kept ones in golden/ and copied into the build folder to look at.
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  add_test(NAME gt.EpisodePlayedUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/episode-xvfb-test
                   $<TARGET_FILE:thornvel> $<TARGET_FILE:thornvel-mkdata> ${CMAKE_CURRENT_LIST_DIR}/golden
                   ${PROJECT_BINARY_DIR})
  set_tests_properties(gt.EpisodePlayedUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 COST 30
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
endif()
# thornvel-gl's episode drawn in process under Xvfb with llvmpipe: no frames, frames at 8 bits through the palette
# program and frames of the OpenGL renderer between the tics of one recorded input, the GL sprites after a
# savegame load and a demo seek, and the mirror's reflection in both. Each run has a display of its own.
if(THORNVEL_TESTS AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(gt_episode_gl_view_tests ${CMAKE_CURRENT_LIST_DIR}/episode_gl_xvfb_test.cpp)
  target_include_directories(gt_episode_gl_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                             ${PROJECT_SOURCE_DIR}/tests/strux ${PROJECT_SOURCE_DIR}/tests/gt/shell
                             ${PROJECT_SOURCE_DIR}/tests/gt/screens)
  target_compile_definitions(gt_episode_gl_view_tests PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(gt_episode_gl_view_tests PRIVATE gt_shell_gl strux_gl_gl platform_sdl12_gl
    thornvel_datawriter GTest::gtest GTest::gtest_main)
  set_target_properties(gt_episode_gl_view_tests PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
  foreach(part IN ITEMS DrawingInEitherModeChangesNoTic ASaveFrom8BitsLoadsIntoTheGlViewWithEverySpriteInPlace
                        ADemoSeekInTheGlViewShowsEverySpriteInPlace TheMirrorShowsTheReflectionInEitherMode)
    add_test(NAME gl.gt.EpisodeDrawnUnderXvfb.${part}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:gt_episode_gl_view_tests>
                     --gtest_filter=DrawnEpisode.${part})
    set_tests_properties(gl.gt.EpisodeDrawnUnderXvfb.${part} PROPERTIES SKIP_RETURN_CODE 77
      ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endif()

# thornvel-gl plays the same level by the same script in mode 3 (32 bits, the GL renderer) and in mode 0 (8 bits,
# the palette presentation); mode 3's views are also compared with mode 0's kept ones by regions. Each test starts
# its own Xvfb (no lock on a shared one).
if(THORNVEL_TESTS AND "gl" IN_LIST THORNVEL_FORMS)
  foreach(mode 0 3)
    add_test(NAME gl.gt.EpisodePlayedUnderXvfb_mode${mode}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/episode-xvfb-test
                     $<TARGET_FILE:thornvel-gl> $<TARGET_FILE:thornvel-mkdata> ${CMAKE_CURRENT_LIST_DIR}/golden
                     ${PROJECT_BINARY_DIR} ${mode})
    set_tests_properties(gl.gt.EpisodePlayedUnderXvfb_mode${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
  # Mode 3's views are measured against mode 0's kept ones. Its sound goes to a file through SDL's disk driver and
  # is measured against the moments of the play (episode-sound-check).
  set_tests_properties(gl.gt.EpisodePlayedUnderXvfb_mode3 PROPERTIES DEPENDS gl.gt.EpisodePlayedUnderXvfb_mode0
    ENVIRONMENT "SDL_AUDIODRIVER=disk;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
endif()
