# The texture cache's readers of thornvel-gl: the index file, an entry's checks and level upload through the GL
# stand-in, and the level streams; the scene pass, alone and with the bunch drawer; the model loader and drawer; the
# voxel model loader.
# Built when the fuzz build has the gl form; tools/fuzz builds them in a build of that form alone through
# fuzz_gl_targets.
if(THORNVEL_FUZZ AND "gl" IN_LIST THORNVEL_FORMS)
  add_custom_target(fuzz_gl_targets)
  foreach(target texcache_index texcache_entry dedxtfilter)
    thornvel_fuzzer(fuzz_${target} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp DEPS strux_gl FORM gl)
    add_dependencies(fuzz_gl_targets fuzz_${target})
  endforeach()
  # The scene pass over fuzzed maps with a recording GL stand-in.
  thornvel_fuzzer(fuzz_glscene SOURCES ${CMAKE_CURRENT_LIST_DIR}/glscene_fuzz.cpp DEPS strux_gl FORM gl)
  add_dependencies(fuzz_gl_targets fuzz_glscene)
  # The whole scene pass with the bunch drawer and the masked walls over fuzzed maps.
  thornvel_fuzzer(fuzz_glwalls SOURCES ${CMAKE_CURRENT_LIST_DIR}/glwalls_fuzz.cpp DEPS strux_gl FORM gl)
  add_dependencies(fuzz_gl_targets fuzz_glwalls)
  # The model loader on md3 and md2 files, and a model bound to a tile and drawn on a recording GL stand-in.
  thornvel_fuzzer(fuzz_md3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/modelfile_fuzz.cpp DEPS strux_gl FORM gl)
  thornvel_fuzzer(fuzz_md2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/modelfile_fuzz.cpp DEPS strux_gl FORM gl)
  target_compile_definitions(fuzz_md2 PRIVATE FUZZ_MD2)
  thornvel_fuzzer(fuzz_modeldraw SOURCES ${CMAKE_CURRENT_LIST_DIR}/modeldraw_fuzz.cpp DEPS strux_gl FORM gl
    LIBS thornvel_datawriter)
  add_dependencies(fuzz_gl_targets fuzz_md3 fuzz_md2 fuzz_modeldraw)
  # The network game's replication: its packets from either side, a difference's body, the kick argument.
  thornvel_fuzzer(fuzz_net_replication SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_replication_fuzz.cpp
    DEPS gt_actors gt_net FORM gl LIBS PkgConfig::LZ4)
  thornvel_fuzzer(fuzz_net_replicationdiff SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_replication_fuzz.cpp
    DEPS gt_actors gt_net FORM gl LIBS PkgConfig::LZ4)
  target_compile_definitions(fuzz_net_replicationdiff PRIVATE FUZZ_DIFF=1)
  thornvel_fuzzer(fuzz_net_kick SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_replication_fuzz.cpp
    DEPS gt_actors gt_net FORM gl LIBS PkgConfig::LZ4)
  target_compile_definitions(fuzz_net_kick PRIVATE FUZZ_KICK=1)
  add_dependencies(fuzz_gl_targets fuzz_net_replication fuzz_net_replicationdiff fuzz_net_kick)
  # The voxel model loader on each of its three formats.
  foreach(format vox kvx kv6)
    thornvel_fuzzer(fuzz_voxmodel_${format} SOURCES ${CMAKE_CURRENT_LIST_DIR}/voxmodel_fuzz.cpp DEPS strux_gl FORM gl)
    target_compile_definitions(fuzz_voxmodel_${format} PRIVATE FUZZ_VOXEL_NAME="model.${format}")
    add_dependencies(fuzz_gl_targets fuzz_voxmodel_${format})
  endforeach()
endif()
