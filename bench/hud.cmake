# The HUD at 1920x1080: a frame of the full status bar, a quote and six messages, and a wrapped three-line text,
# each beside its screen tiles replayed from a recording.
thornvel_bench(hud_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_bench.cpp DEPS gt_screens strux_render
  LIBS thornvel_datawriter)
