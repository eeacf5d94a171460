thornvel_fuzzer(fuzz_net_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_server_fuzz.cpp DEPS gt_net)
thornvel_fuzzer(fuzz_net_client SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_client_fuzz.cpp DEPS gt_net)
thornvel_fuzzer(fuzz_net_control SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_control_fuzz.cpp DEPS gt_net)
