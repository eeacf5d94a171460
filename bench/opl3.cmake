# The emulated OPL3 chip: chip samples and resampled output per second beside a plain bank of 36 table sines.
thornvel_bench(opl3_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/opl3_bench.cpp DEPS audio_opl3)
