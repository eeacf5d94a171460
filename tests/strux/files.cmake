# Group files, zip archives, inflate, the memory cache, the script tokenizer, block streams, the file wrappers.
thornvel_test(strux_files_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cache1d_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inflate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cache_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scriptfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fileblock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blockstream_test.cpp
  GL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/safefile_test.cpp
  DEPS strux_files
  LIBS thornvel_datawriter ZLIB::ZLIB PkgConfig::LZ4
)
