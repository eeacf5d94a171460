# Screen drawing: screen tiles and their ring, the frame finish, font text, lines, map polygons, the overhead map.
thornvel_test(strux_render2d_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rotatesprite_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framefinish_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lines_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/polyfill_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overheadmap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapview2d_test.cpp
  DEPS strux_render2d
  LIBS thornvel_datawriter
  PRIVATE_HEADERS strux_console
)
