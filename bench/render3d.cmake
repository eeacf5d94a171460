# The view pass with its masked pass on a sprite-heavy scene and on stacked rooms, against a plain memset of the frame.
add_executable(render3d_bench ${CMAKE_CURRENT_LIST_DIR}/render3d_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_include_directories(render3d_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
target_link_libraries(render3d_bench PRIVATE strux_render thornvel_datawriter benchmark::benchmark)
