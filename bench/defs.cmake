# JSON parsing against nlohmann/json (linked only here), and a 20,000-line .def script loaded.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
add_executable(defs_bench ${CMAKE_CURRENT_LIST_DIR}/defs_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_include_directories(defs_bench PRIVATE ${NLOHMANN_JSON_INCLUDE_DIR})
target_link_libraries(defs_bench PRIVATE strux_resources strux_world benchmark::benchmark)
