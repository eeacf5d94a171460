# The snapshot tables on the world update loop of the actor tests with 2,000 awake actors: a diff per tic, and a
# whole write and read of the tables.
thornvel_bench(snapshot_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_bench.cpp DEPS gt_actors gt_net
               LIBS thornvel_datawriter)
if(TARGET snapshot_bench)
  target_include_directories(snapshot_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/actors)
  target_link_options(snapshot_bench PRIVATE -Wl,--undefined=videoModeMarker)
endif()
