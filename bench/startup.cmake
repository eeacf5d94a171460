# The program's start: from app_main to the first frame shown, and the idle frame loop's frames per second, on
# the GT sample set with the dummy SDL drivers (the frames are counted at showframe).
if(TARGET gt_startup)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp $<TARGET_OBJECTS:gt_startup>)
  target_link_libraries(startup_bench PRIVATE ${THORNVEL_PROGRAM_LINK_GROUP} thornvel_datawriter
                        benchmark::benchmark)
  target_link_options(startup_bench PRIVATE -Wl,--wrap=_Z9showframei)
endif()
