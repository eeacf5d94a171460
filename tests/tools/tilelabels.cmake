# The tile label table's checker over the numbering of every game kind, and the sample actors written from it.
thornvel_test(tilelabels_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tilelabels_test.cpp
  DEPS strux_engine strux_defs
  LIBS thornvel_datawriter
)
