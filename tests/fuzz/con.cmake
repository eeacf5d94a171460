thornvel_fuzzer(fuzz_con SOURCES ${CMAKE_CURRENT_LIST_DIR}/con_fuzz.cpp DEPS gt_script)
# Compiled words from the input run as an actor's code: branches, blocks, state calls, targets and operands.
thornvel_fuzzer(fuzz_convm SOURCES ${CMAKE_CURRENT_LIST_DIR}/convm_fuzz.cpp DEPS gt_script)
