# The engine's lowest layer: utilities, hash tables, fixed point, cached division and the engine tables.
thornvel_test(strux_base_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/util_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hash_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fix16_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/divide_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables_test.cpp
  DEPS strux_base
  LIBS ZLIB::ZLIB
)
