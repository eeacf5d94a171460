add_executable(resources_bench ${CMAKE_CURRENT_LIST_DIR}/resources_bench.cpp)
target_link_libraries(resources_bench PRIVATE strux_resources benchmark::benchmark ZLIB::ZLIB)
