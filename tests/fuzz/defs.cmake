# .def scripts and JSON documents.
thornvel_fuzzer(fuzz_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_fuzz.cpp DEPS strux_defs)
thornvel_fuzzer(fuzz_defs SOURCES ${CMAKE_CURRENT_LIST_DIR}/defs_fuzz.cpp DEPS strux_defs strux_engine)
# .def keywords that read files, out of a small group file.
thornvel_fuzzer(fuzz_deffiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/deffiles_fuzz.cpp DEPS strux_defs strux_engine
  LIBS thornvel_datawriter)
