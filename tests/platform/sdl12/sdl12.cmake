# The SDL 1.2 platform layer's tests (form gl only: the layer exists only there).
if("gl" IN_LIST THORNVEL_FORMS)
  thornvel_test(platform_sdl12_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
    DEPS platform_sdl12
    FORMS gl
    PLATFORM platform_sdl12
  )
endif()
