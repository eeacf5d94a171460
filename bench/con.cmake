# CON compile times: a generated 10,000-line script, and one that grows the script past its first 1,048,576 words.
add_executable(con_bench ${CMAKE_CURRENT_LIST_DIR}/con_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_link_libraries(con_bench PRIVATE gt_script benchmark::benchmark)
