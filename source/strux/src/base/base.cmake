# The engine's lowest layer: utilities, CRC-32 and MD4, hash tables, 16.16 fixed point, cached division, the
# engine tables, the seams to later subsystems, and the platform seam (baselayer.h, defined by the platform).
# It prints through the console, which sits on it (console/console.cmake says why that cycle remains). Every
# engine library stands on it, so the binary's platform layer is linked after all of them (CALLS_PLATFORM).
thornvel_library(strux_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/md4.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fix16.cpp
    ${CMAKE_CURRENT_LIST_DIR}/divide.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hooks.cpp
  DEPS strux_console
  INCLUDES ${LIBDIVIDE_INCLUDE_DIR}
  CALLS_PLATFORM
)
