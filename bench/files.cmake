# The headless platform stand-in is compiled in, as the tests' support library is not built for benchmarks.
add_executable(files_bench ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_link_libraries(files_bench PRIVATE strux_resources thornvel_datawriter benchmark::benchmark ZLIB::ZLIB)
