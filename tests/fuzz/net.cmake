thornvel_fuzzer(fuzz_net_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_server_fuzz.cpp DEPS gt_net)
thornvel_fuzzer(fuzz_net_client SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_client_fuzz.cpp DEPS gt_net)
thornvel_fuzzer(fuzz_snapshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
thornvel_fuzzer(fuzz_snapshotdiff SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshotdiff_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
thornvel_fuzzer(fuzz_savegame SOURCES ${CMAKE_CURRENT_LIST_DIR}/savegame_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
thornvel_fuzzer(fuzz_saveheader SOURCES ${CMAKE_CURRENT_LIST_DIR}/saveheader_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
thornvel_fuzzer(fuzz_net_control SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_control_fuzz.cpp DEPS gt_net)
thornvel_fuzzer(fuzz_demo SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
thornvel_fuzzer(fuzz_olddemo SOURCES ${CMAKE_CURRENT_LIST_DIR}/olddemo_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
thornvel_fuzzer(fuzz_net_tic SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_tic_fuzz.cpp DEPS gt_net)
