add_executable(world_bench ${CMAKE_CURRENT_LIST_DIR}/world_bench.cpp)
target_link_libraries(world_bench PRIVATE strux_world test_platform thornvel_datawriter benchmark::benchmark)
