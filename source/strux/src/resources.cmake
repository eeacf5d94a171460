# Engine resources: utilities, hash tables, fixed point, division, block streams (and the file system, cache, tiles...).
thornvel_library(strux_resources
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/md4.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fix16.cpp
    ${CMAKE_CURRENT_LIST_DIR}/divide.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blockstream.cpp
  DEPS strux_console
  LIBS PkgConfig::LZ4 ZLIB::ZLIB
  INCLUDES ${LIBDIVIDE_INCLUDE_DIR}
)
