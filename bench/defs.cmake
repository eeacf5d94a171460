# JSON parsing against nlohmann/json (linked only here), and a 20,000-line .def script loaded.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
thornvel_bench(defs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/defs_bench.cpp DEPS strux_defs)
if(TARGET defs_bench)
  target_include_directories(defs_bench PRIVATE ${NLOHMANN_JSON_INCLUDE_DIR})
endif()
