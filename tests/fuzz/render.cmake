# The 3D view of fuzzed maps: walls, planes, skies, sprites, the masked pass and stacked-sector levels (the voxel
# model of the renderer tests).
thornvel_fuzzer(fuzz_render3d SOURCES ${CMAKE_CURRENT_LIST_DIR}/render3d_fuzz.cpp DEPS strux_render2d)
# KVX files through the voxel definition's loader, then drawn as voxel-aligned and substituted sprites.
thornvel_fuzzer(fuzz_voxel SOURCES ${CMAKE_CURRENT_LIST_DIR}/voxel_fuzz.cpp DEPS strux_render2d strux_defs
  LIBS thornvel_datawriter)
