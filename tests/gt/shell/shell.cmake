find_package(ZLIB REQUIRED)
thornvel_test(gt_shell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configscript_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grpinfo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storepaths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gamedef_test.cpp
  DEPS gt_shell
  LIBS thornvel_datawriter ZLIB::ZLIB
)
