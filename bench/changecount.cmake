# The world update loop of the actor tests with 2,000 actors, and a burst of sprite field writes, in both program
# forms: thornvel-gl's counted writes against thornvel's plain ones (run both binaries and compare).
thornvel_bench(changecount_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/changecount_bench.cpp DEPS gt_actors FORMS sw gl)
foreach(t changecount_bench changecount_bench_gl)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/actors)
  endif()
endforeach()
