# Collision queries on a generated maze (the maze generator lives with the collision tests).
add_executable(collision_bench ${CMAKE_CURRENT_LIST_DIR}/collision_bench.cpp)
target_include_directories(collision_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
# The engine reaches the platform through its seam; the SDL2 layer provides it (no window is opened).
target_link_libraries(collision_bench PRIVATE strux_world platform_sdl2 benchmark::benchmark)
