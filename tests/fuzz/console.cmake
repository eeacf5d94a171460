# The console's line tokenizer, executor and input line, fed arbitrary lines and keystrokes.
thornvel_fuzzer(fuzz_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_fuzz.cpp DEPS strux_console)
# Console scripts with exec and fileinfo over loose files and a group file.
thornvel_fuzzer(fuzz_osdscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/osdscript_fuzz.cpp DEPS strux_console
  LIBS thornvel_datawriter)
