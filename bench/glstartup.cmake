# thornvel-gl from its start to its first frames on the GT sample set at 32 bits per pixel, with a warm texture
# cache (glstartup/ours) and a cold one (glstartup/reference) (form gl; needs an X server: run it as
# tests/platform/xvfb-test build/bench/glstartup_bench).
if(THORNVEL_BENCH AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(glstartup_bench ${CMAKE_CURRENT_LIST_DIR}/glstartup_bench.cpp)
  target_link_libraries(glstartup_bench PRIVATE benchmark::benchmark)
  target_compile_definitions(glstartup_bench PRIVATE THORNVEL_GL_PROGRAM="$<TARGET_FILE:thornvel-gl>"
                                                     THORNVEL_MKDATA="$<TARGET_FILE:thornvel-mkdata>")
  add_dependencies(glstartup_bench thornvel-gl thornvel-mkdata)
endif()
