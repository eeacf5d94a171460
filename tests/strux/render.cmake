# The software renderer: inner loops, wall projection and columns, spans, the view pass, mirrors, golden frames.
thornvel_test(strux_render_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/drawloops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/renderwalls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawrooms_test.cpp
  DEPS strux_render
  LIBS thornvel_datawriter
)
