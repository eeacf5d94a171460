thornvel_test(strux_resources_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/util_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hash_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fix16_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/divide_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blockstream_test.cpp
  DEPS strux_resources
  LIBS ZLIB::ZLIB PkgConfig::LZ4
)
