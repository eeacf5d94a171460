# The console: symbols, cvars, commands, scripts, text, log and editing.
list(APPEND strux_console_sources
  ${CMAKE_CURRENT_LIST_DIR}/osd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osdtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osdinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osddraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osdscript.cpp
)
# The print lock: SDL2's spin lock in thornvel, an SDL 1.2 mutex in thornvel-gl.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(SDL12 REQUIRED IMPORTED_TARGET GLOBAL sdl)
list(APPEND strux_console_libs PkgConfig::XXHASH)
# Printing needs no platform layer: only input (osdinput.cpp) and drawing (osddraw.cpp) call it, and they are
# linked only where the event pump and the frame finish call them.
list(APPEND strux_console_libs_sw PkgConfig::SDL2)
list(APPEND strux_console_libs_gl PkgConfig::SDL12)

# ThreadSanitizer build of the console's thread test (tools/test builds only that test in build-tsan).
option(THORNVEL_TSAN "Build the engine libraries under ThreadSanitizer" OFF)
if(THORNVEL_TSAN)
  add_compile_options(-fsanitize=thread)
endif()
