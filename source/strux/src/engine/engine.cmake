# The engine's life cycle (pre-init, start, shutdown), its cvars and the renderer state that start-up resets; it
# starts and frees what the libraries below it keep.
thornvel_library(strux_engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  DEPS strux_collision
)
