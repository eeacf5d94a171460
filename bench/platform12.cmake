# thornvel-gl's surface-path presentation (form gl: built when the build has that form; bench/run builds form sw
# only, so run it from such a build as build/bench/platform_sdl12_bench).
if(THORNVEL_BENCH AND "gl" IN_LIST THORNVEL_FORMS)
  add_executable(platform_sdl12_bench ${CMAKE_CURRENT_LIST_DIR}/platform12_bench.cpp)
  target_link_libraries(platform_sdl12_bench PRIVATE platform_sdl12_gl benchmark::benchmark)
  set_target_properties(platform_sdl12_bench PROPERTIES THORNVEL_PLATFORM platform_sdl12_gl)
endif()
