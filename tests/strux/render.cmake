# The software renderer of the 3D view. The renderer fixture sizes the frame through the mode set, which the
# screen drawing (render2d) completes.
# Inner loops, wall projection and columns, spans, the view pass, mirrors, golden frames.
thornvel_test(strux_render_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/drawloops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/renderwalls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawrooms_test.cpp
  DEPS strux_render2d
  LIBS thornvel_datawriter
)
# Sloped planes and parallax skies: golden frames and the rules behind them.
thornvel_test(strux_render3d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/slopes_test.cpp
  DEPS strux_render2d
  LIBS thornvel_datawriter
)
# The masked pass, its sprites and voxels.
thornvel_test(strux_sprites_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprites_test.cpp
  DEPS strux_render2d
  LIBS thornvel_datawriter
)
# Stacked-sector drawing.
thornvel_test(strux_stackdraw_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stackdraw_test.cpp
  DEPS strux_render2d
  LIBS thornvel_datawriter
)
