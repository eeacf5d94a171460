# Checksumming a 64 MiB group file in the data search's 8 MiB reads: our CRC-32 against zlib's.
add_executable(shell_bench ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
# The engine libraries once more at the end: the headless platform's object pulls in parts of them late.
target_link_libraries(shell_bench PRIVATE gt_shell thornvel_datawriter benchmark::benchmark ZLIB::ZLIB
                      strux_render strux_world strux_resources)
