# The lock-step game: bytes per tic, the master's tic for 15 clients, the six sync checks on 2,000 actors.
thornvel_bench(netsync_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/netsync_bench.cpp DEPS gt_actors gt_net
               LIBS thornvel_datawriter)
if(TARGET netsync_bench)
  target_include_directories(netsync_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/actors)
  target_link_options(netsync_bench PRIVATE -Wl,--undefined=videoModeMarker)
endif()
