# The software renderer's sloped planes and parallax skies: golden frames and the rules behind them.
thornvel_test(strux_render3d_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/slopes_test.cpp
  DEPS strux_render
  LIBS thornvel_datawriter
)

thornvel_test(strux_sprites_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sprites_test.cpp
  DEPS strux_render
  LIBS thornvel_datawriter
)

thornvel_test(strux_stackdraw_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/stackdraw_test.cpp
  DEPS strux_render
  LIBS thornvel_datawriter
)
