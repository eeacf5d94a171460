# Build helpers: every shared library and test exists once per program form.
#   form "sw": thornvel (THORNVEL_GL=0), target names as given
#   form "gl": thornvel-gl (THORNVEL_GL=1), target names with the suffix _gl

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM} CACHE STRING "" FORCE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM} CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra)
if(THORNVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
find_path(LIBDIVIDE_INCLUDE_DIR libdivide.h REQUIRED)

# Suffix of the targets of one form.
function(thornvel_form_suffix form out)
  if(form STREQUAL "gl")
    set(${out} "_gl" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# thornvel_library(name SOURCES ... [DEPS our libs ...] [LIBS external targets ...] [INCLUDES dirs ...])
# Makes one static library per form; DEPS name our own libraries without the form suffix.
function(thornvel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LIBS;INCLUDES" ${ARGN})
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    set(t ${name}${sfx})
    add_library(${t} STATIC ${A_SOURCES})
    target_include_directories(${t} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
    if(form STREQUAL "gl")
      target_compile_definitions(${t} PUBLIC THORNVEL_GL=1)
    else()
      target_compile_definitions(${t} PUBLIC THORNVEL_GL=0)
    endif()
    foreach(d IN LISTS A_DEPS)
      target_link_libraries(${t} PUBLIC ${d}${sfx})
    endforeach()
    target_link_libraries(${t} PUBLIC ${A_LIBS})
  endforeach()
endfunction()

# thornvel_test(name SOURCES ... [DEPS our libs ...] [LIBS external ...])
# One GoogleTest binary per form; the gl form's tests are named with the prefix "gl.".
function(thornvel_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    set(t ${name}${sfx})
    add_executable(${t} ${A_SOURCES})
    foreach(d IN LISTS A_DEPS)
      target_link_libraries(${t} PRIVATE ${d}${sfx})
    endforeach()
    target_link_libraries(${t} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${t} PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                            THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(form STREQUAL "gl")
      set(prefix "gl.")
    else()
      set(prefix "")
    endif()
    gtest_discover_tests(${t} TEST_PREFIX "${prefix}" DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()
