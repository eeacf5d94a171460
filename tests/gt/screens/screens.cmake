thornvel_test(gt_screens_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screentext_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quotes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hud_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statusbar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hudgolden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewwindow_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewsprites_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewplayer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewshot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewgolden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlays_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frametime_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlaygolden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_tree_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_nav_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_draw_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menugolden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_handlers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_saves_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_panels_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/voxelmesh_tics_test.cpp
  DEPS gt_screens gt_script strux_render
  LIBS thornvel_datawriter
)
# The console capture, the render fixture and the golden runner of the engine's tests.
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_screens_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  endforeach()
endif()
# A new game from thornvel's main menu in the real window under Xvfb: New Game, the sample volume and the first
# skill enter the sample level; the capture is kept in the build folder to look at.
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  add_test(NAME gt.MenuNewGameUnderXvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test ${CMAKE_CURRENT_LIST_DIR}/menu-newgame-xvfb-test
                   $<TARGET_FILE:thornvel> $<TARGET_FILE:thornvel-mkdata> ${PROJECT_BINARY_DIR}/thornvel-newgame.png)
  set_tests_properties(gt.MenuNewGameUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
endif()
