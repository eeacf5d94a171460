# The OpenGL renderer's logic without a GL context: the sheet packer, the r_ variables, render-mode control and
# the capability detection on given driver strings (form gl only: the renderer exists only there).
if("gl" IN_LIST THORNVEL_FORMS)
  thornvel_test(strux_gl_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/sheetpack_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/glsetup_test.cpp
    DEPS strux_gl
    FORMS gl
  )
endif()
