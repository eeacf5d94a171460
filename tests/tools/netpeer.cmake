# Our own network peer for the tests of a running server: well-behaved and hostile joins.
if(THORNVEL_TESTS)
  add_executable(thornvel-netpeer ${CMAKE_CURRENT_LIST_DIR}/netpeer.cpp)
  target_link_libraries(thornvel-netpeer PRIVATE PkgConfig::ENET PkgConfig::SODIUM)
  set_target_properties(thornvel-netpeer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
endif()
