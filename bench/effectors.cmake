# The effector pass on a level of 500 moving sectors, beside the redrawing of their walls alone.
thornvel_bench(effectors_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/effectors_bench.cpp DEPS gt_actors)
if(TARGET effectors_bench)
  target_include_directories(effectors_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/actors)
endif()
