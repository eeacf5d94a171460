# One tic of the sector-animation list with 1024 moving values and 16 players on moving floors, beside the bare
# step of the same values.
thornvel_bench(sectoranims_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sectoranims_bench.cpp DEPS gt_player gt_actors)
if(TARGET sectoranims_bench)
  target_include_directories(sectoranims_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
endif()
