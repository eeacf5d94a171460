# The software renderer's frame time along a camera path against a plain memset of the frame.
thornvel_bench(render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp DEPS strux_render2d
  LIBS thornvel_datawriter)
