# Screen drawing: screen tiles per second on the column and the per-column walk paths, and a full-screen
# textured overhead map, each beside a plain copy of the same pixels.
thornvel_bench(render2d_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render2d_bench.cpp DEPS strux_render2d
  LIBS thornvel_datawriter)
