# thornvel-gl's models under Mesa's llvmpipe: 200 animated md3 models of 1000 triangles through the ring of shared
# buffers against immediate triangles, sorted far to near or not, and a skin made from its image against taken
# from the texture cache (form gl; needs an X server: run it as tests/platform/xvfb-test build/bench/strux_gl_model_bench).
if(THORNVEL_BENCH AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_model_bench ${CMAKE_CURRENT_LIST_DIR}/glmodel_bench.cpp)
  target_include_directories(strux_gl_model_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  target_link_libraries(strux_gl_model_bench PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter
    benchmark::benchmark)
  set_target_properties(strux_gl_model_bench PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
endif()
