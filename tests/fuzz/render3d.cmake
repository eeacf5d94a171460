# The 3D view of fuzzed maps: walls, planes, skies, sprites, the masked pass and stacked-sector levels.
thornvel_fuzzer(fuzz_render3d SOURCES ${CMAKE_CURRENT_LIST_DIR}/render3d_fuzz.cpp DEPS strux_render)
if(THORNVEL_FUZZ)
  # The voxel model of the renderer tests.
  target_include_directories(fuzz_render3d PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
endif()
