# The console's line tokenizer, executor and input line, fed arbitrary lines and keystrokes.
thornvel_fuzzer(fuzz_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_fuzz.cpp DEPS strux_console)
