# Frame presentation: the 8-bit frame converted into the window surface.
if("sw" IN_LIST THORNVEL_FORMS)
  add_executable(platform_bench ${CMAKE_CURRENT_LIST_DIR}/platform_bench.cpp)
  target_link_libraries(platform_bench PRIVATE platform_sdl2 benchmark::benchmark)
endif()
