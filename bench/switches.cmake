# A switch firing a tag that 500 activators hear while 1024 sector animations run; one pass of 1024 light cyclers
# and of 512 animated walls.
thornvel_bench(switches_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/switches_bench.cpp DEPS gt_player gt_actors)
if(TARGET switches_bench)
  target_include_directories(switches_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
endif()
