# Screen drawing: screen tiles per second on the column and the per-column walk paths, and a full-screen
# textured overhead map, each beside a plain copy of the same pixels.
add_executable(render2d_bench ${CMAKE_CURRENT_LIST_DIR}/render2d_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_include_directories(render2d_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
target_link_libraries(render2d_bench PRIVATE strux_render thornvel_datawriter benchmark::benchmark)
