# thornvel-gl's frame time on the GT sample set's first level at 1920 x 1080: the GL renderer (glframe1080/ours)
# beside the 8-bit frame through the palette program (glframe1080/reference), the frames counted at showframe
# (form gl; needs an X server: run it as tests/platform/xvfb-test build/bench/glframes_bench).
if(TARGET gt_startup_gl)
  add_executable(glframes_bench ${CMAKE_CURRENT_LIST_DIR}/glframes_bench.cpp $<TARGET_OBJECTS:gt_startup_gl>)
  target_link_libraries(glframes_bench PRIVATE ${THORNVEL_GL_PROGRAM_LINK_GROUP} thornvel_datawriter
                        benchmark::benchmark)
  target_link_options(glframes_bench PRIVATE -Wl,--wrap=_Z9showframei)
endif()
