# Cached division against the hardware divide, CRC-32 against zlib's crc32.
thornvel_bench(base_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_bench.cpp DEPS strux_base LIBS ZLIB::ZLIB)
