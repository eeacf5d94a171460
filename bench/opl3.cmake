# The emulated OPL3 chip: chip samples and resampled output per second beside a plain bank of 36 table sines.
if("sw" IN_LIST THORNVEL_FORMS)
  add_executable(opl3_bench ${CMAKE_CURRENT_LIST_DIR}/opl3_bench.cpp)
  target_link_libraries(opl3_bench PRIVATE audio_opl3 benchmark::benchmark)
endif()
