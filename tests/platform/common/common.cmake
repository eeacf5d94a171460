# What both platform layers use: the screen buffer's conversions and the console drawn in font tiles, the key
# states, the character queue and the gamma ramp (headless, both program forms).
thornvel_test(platform_common_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screenbuffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/consoledraw_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keystate_test.cpp
  DEPS platform_common
)
