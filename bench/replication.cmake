# thornvel-gl's snapshot send: fill, difference and LZ4 for 15 peers over 1,024 networked sprites (form gl: run it
# from a build with both forms as build/bench/replication_bench_gl).
thornvel_bench(replication_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/replication_bench.cpp DEPS gt_actors gt_net
  LIBS PkgConfig::LZ4 FORMS gl)
