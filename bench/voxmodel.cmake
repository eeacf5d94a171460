# thornvel-gl's voxel models under Mesa's llvmpipe: loading and meshing a 128-cubed model against listing its
# faces one by one, the sample voxels converted as at the GL mode entry, and 200 voxel sprites a frame drawn from
# merged quads against one quad per voxel face (form gl; needs an X server: run it as
# tests/platform/xvfb-test build/bench/strux_gl_voxel_bench).
if(THORNVEL_BENCH AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(strux_gl_voxel_bench ${CMAKE_CURRENT_LIST_DIR}/voxmodel_bench.cpp)
  target_include_directories(strux_gl_voxel_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  target_link_libraries(strux_gl_voxel_bench PRIVATE strux_gl_gl platform_sdl12_gl thornvel_datawriter
    benchmark::benchmark)
  set_target_properties(strux_gl_voxel_bench PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
endif()
