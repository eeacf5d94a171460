thornvel_test(gt_net_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netconnect_test.cpp ${CMAKE_CURRENT_LIST_DIR}/netcontrol_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/netinput_test.cpp ${CMAKE_CURRENT_LIST_DIR}/netsync_test.cpp
  DEPS gt_net
  LIBS thornvel_datawriter
)
# The snapshot engine, the game's snapshot tables and savegames, on the world update loop of the actor tests.
thornvel_test(gt_snapshot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_test.cpp ${CMAKE_CURRENT_LIST_DIR}/savegame_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/samplelevel_test.cpp
  DEPS gt_actors gt_net
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_snapshot_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux
                               ${PROJECT_SOURCE_DIR}/tests/gt/actors ${PROJECT_SOURCE_DIR}/tests/gt/shell)
    target_link_options(gt_snapshot_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
    target_compile_definitions(gt_snapshot_tests${sfx} PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endforeach()
endif()

# The console capture of the engine's tests.
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_net_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  endforeach()
endif()

# The real program as a server on loopback, against our own peer (form sw: the program exists only there).
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  set(THORNVEL_FORMS sw)
  thornvel_test(gt_netprocess_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/netprocess_test.cpp ${CMAKE_CURRENT_LIST_DIR}/lockstep_test.cpp
    DEPS gt_shell
    LIBS thornvel_datawriter
    # Each test runs several real programs at full speed: one at a time keeps their start-up timely.
    RESOURCE_LOCK netprocess
    COST 50
  )
  target_include_directories(gt_netprocess_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/shell)
  add_dependencies(gt_netprocess_tests thornvel thornvel-netpeer)
  unset(THORNVEL_FORMS)
endif()

# Demos recorded from a level entry and played back, seeking, old demos and damaged files.
thornvel_test(gt_demo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_test.cpp
  DEPS gt_actors gt_net
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    target_include_directories(gt_demo_tests${sfx} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux
                               ${PROJECT_SOURCE_DIR}/tests/gt/actors ${PROJECT_SOURCE_DIR}/tests/gt/shell)
    target_link_options(gt_demo_tests${sfx} PRIVATE -Wl,--undefined=videoModeMarker)
    target_compile_definitions(gt_demo_tests${sfx} PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endforeach()
endif()

# The data set's sample demos made by thornvel-mkdemos and played by the title loop (form sw: the tool's form).
if(THORNVEL_TESTS AND "sw" IN_LIST THORNVEL_FORMS)
  set(THORNVEL_FORMS sw)
  thornvel_test(gt_demo_sample_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_sample_test.cpp
    DEPS gt_actors gt_net
    LIBS thornvel_datawriter
  )
  target_include_directories(gt_demo_sample_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/shell)
  target_link_options(gt_demo_sample_tests PRIVATE -Wl,--undefined=videoModeMarker)
  target_compile_definitions(gt_demo_sample_tests PRIVATE THORNVEL_MKDEMOS="$<TARGET_FILE:thornvel-mkdemos>")
  add_dependencies(gt_demo_sample_tests thornvel-mkdemos)
  unset(THORNVEL_FORMS)
endif()

# thornvel-gl's replication over the fake transport, on small worlds made there.
thornvel_test(gt_netreplicate_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netreplicate_test.cpp
  DEPS gt_actors gt_net
  LIBS PkgConfig::LZ4
  FORMS gl
)
if(THORNVEL_TESTS AND "gl" IN_LIST THORNVEL_FORMS)
  target_include_directories(gt_netreplicate_tests_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
endif()

# Real thornvel-gl programs on loopback: a server, clients bound to addresses of their own, our hostile peer. The
# played game runs under Xvfb with llvmpipe, its three windows in the GL renderer (the joining client's is kept as
# build/replication-joining-client.png); kick and kickban run on the dummy driver.
if(THORNVEL_TESTS AND "gl" IN_LIST THORNVEL_FORMS)
  thornvel_test(gt_replication_process_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/replication_process_test.cpp
    DEPS gt_shell
    LIBS thornvel_datawriter
    FORMS gl
    RESOURCE_LOCK netprocess
    COST 15
    TEST_FILTER "-ReplicationUnderXvfb.*"
  )
  target_include_directories(gt_replication_process_tests_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests/gt/shell)
  add_dependencies(gt_replication_process_tests_gl thornvel-gl thornvel-netpeer)
  add_test(NAME gl.ReplicationUnderXvfb.TwoClientsJoinTheGatehouseInGlOneStalledAndHoldTheServersGuardAndDoor
           COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/xvfb-test $<TARGET_FILE:gt_replication_process_tests_gl>
                   --gtest_filter=ReplicationUnderXvfb.*)
  # The test's own alarm (200 s) ends the programs before ctest would.
  set_tests_properties(gl.ReplicationUnderXvfb.TwoClientsJoinTheGatehouseInGlOneStalledAndHoldTheServersGuardAndDoor
    PROPERTIES SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" RESOURCE_LOCK netprocess
    TIMEOUT 240 COST 25
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
endif()
