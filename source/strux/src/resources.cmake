# Utilities, checksums, hash tables, fixed point, cached division, compressed block streams.
list(APPEND strux_resources_sources
  ${CMAKE_CURRENT_LIST_DIR}/util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/md4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fix16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/divide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blockstream.cpp
)
list(APPEND strux_resources_libs PkgConfig::LZ4 ZLIB::ZLIB)
