# Game data access: group files and search paths, zip archives with our inflate, the memory cache, the script
# tokenizer, compressed block streams over group files, and thornvel-gl's file wrappers that remember names.
thornvel_library(strux_files
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cache1d.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inflate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scriptfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blockstream.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/safefile.cpp
  DEPS strux_base strux_console
  LIBS PkgConfig::LZ4
)
