# Demos on the world update loop of the actor tests with 2,000 awake actors: the cost of recording a tic (a diff
# every 60 tics), and playback tics a second as a profiling run plays them.
thornvel_bench(demo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_bench.cpp DEPS gt_actors gt_net
               LIBS thornvel_datawriter)
if(TARGET demo_bench)
  target_include_directories(demo_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/actors)
  target_link_options(demo_bench PRIVATE -Wl,--undefined=videoModeMarker)
endif()
