# The frame overlays at 1920x1080 (status bar, quotes, statistics and the map over the view) and the line map of a
# 1024-sector grid with every sector seen, each beside its screen tiles and lines replayed from a recording.
thornvel_bench(overlays_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlays_bench.cpp DEPS gt_screens strux_render
  LIBS thornvel_datawriter)
