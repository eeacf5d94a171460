# thornvel-gl's vertex stream under Mesa's llvmpipe (form gl; needs an X server: run it as
# tests/platform/xvfb-test build/bench/strux_gl_stream_bench).
if(THORNVEL_BENCH AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_stream_bench ${CMAKE_CURRENT_LIST_DIR}/glstream_bench.cpp)
  target_include_directories(strux_gl_stream_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  target_link_libraries(strux_gl_stream_bench PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter
    benchmark::benchmark)
  set_target_properties(strux_gl_stream_bench PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
endif()
