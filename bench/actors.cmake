# The actor helpers on a 1,000-sector map: the clipped move and an explosion per call, and the interpolation of
# 16,384 values, each beside the plain work it cannot do without.
add_executable(actors_bench ${CMAKE_CURRENT_LIST_DIR}/actors_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_include_directories(actors_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
target_link_libraries(actors_bench PRIVATE gt_actors benchmark::benchmark)
