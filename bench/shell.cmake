# Checksumming a 64 MiB group file in the data search's 8 MiB reads: our CRC-32 against zlib's.
thornvel_bench(shell_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp DEPS gt_shell
               LIBS thornvel_datawriter ZLIB::ZLIB)
