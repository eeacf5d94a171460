# Our inflate against zlib's on the same 2 MB entry, and tile-sized reads from a group file and a zip.
thornvel_bench(files_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp DEPS strux_files
  LIBS thornvel_datawriter ZLIB::ZLIB)
