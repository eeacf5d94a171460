# The software renderer's frame time along a camera path against a plain memset of the frame.
add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_include_directories(render_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
target_link_libraries(render_bench PRIVATE strux_render thornvel_datawriter benchmark::benchmark)
