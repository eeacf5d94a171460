# Frame presentation: the 8-bit frame converted into the window surface.
thornvel_bench(platform_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_bench.cpp DEPS platform_sdl2
  PLATFORM platform_sdl2)
