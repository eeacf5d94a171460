# The texture cache's readers of thornvel-gl: the index file, an entry's checks and level upload through the GL
# stand-in, and the level streams. Built when the fuzz build has the gl form (-DTHORNVEL_FORMS="sw;gl").
foreach(target texcache_index texcache_entry dedxtfilter)
  thornvel_fuzzer(fuzz_${target} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp DEPS strux_gl FORM gl)
endforeach()
