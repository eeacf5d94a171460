# The game's per-frame panning update: 4096 defined sounds, 128 playing from moving sprites.
thornvel_bench(soundvoices_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundvoices_bench.cpp DEPS gt_sound
  LIBS thornvel_datawriter)
