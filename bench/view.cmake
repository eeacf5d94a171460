# The view at 1920x1080: the sprite pass over a full render list of 2,560 entries beside the copy that refills it,
# and a whole player view of a room with actors beside the renderer's own passes from the same camera.
thornvel_bench(view_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp DEPS gt_screens strux_render
  LIBS thornvel_datawriter)
