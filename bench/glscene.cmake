# thornvel-gl's scene pass (scan, bunch order, span list) against the software view pass (form gl: bench/run builds
# form sw only, so run it from a build with both forms as build/bench/glscene_bench_gl).
thornvel_bench(glscene_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/glscene_bench.cpp DEPS strux_gl
  LIBS thornvel_datawriter FORMS gl)
