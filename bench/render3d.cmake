# The view pass with its masked pass on a sprite-heavy scene and on stacked rooms, against a plain memset of the
# frame.
thornvel_bench(render3d_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render3d_bench.cpp DEPS strux_render2d
  LIBS thornvel_datawriter)
