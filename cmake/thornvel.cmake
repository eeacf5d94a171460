# Build helpers and options: every shared library and test exists once per program form.
#   form "sw": thornvel (THORNVEL_GL=0), target names as given
#   form "gl": thornvel-gl (THORNVEL_GL=1), target names with the suffix _gl

option(THORNVEL_TESTS "Build the tests" ON)
option(THORNVEL_BENCH "Build the benchmarks" ON)
option(THORNVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(THORNVEL_FUZZ "Build the libFuzzer targets (clang)" OFF)
# tools/test builds only the console's thread test this way (in build-tsan).
option(THORNVEL_TSAN "Build with ThreadSanitizer" OFF)
# thornvel-gl checks before each frame that every changed sprite, sector and wall was counted, and says which not.
option(THORNVEL_CHECK_WRITES "Compare the world with a shadow copy before each frame (thornvel-gl)" OFF)
# Which program forms to build: "sw" is thornvel, "gl" the thornvel-gl form of the shared code.
set(THORNVEL_FORMS "sw;gl" CACHE STRING "Program forms to build (sw, gl)")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM} CACHE STRING "" FORCE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM} CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra)
if(THORNVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(THORNVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(THORNVEL_TSAN)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()
if(THORNVEL_CHECK_WRITES)
  add_compile_definitions(THORNVEL_CHECK_WRITES=1)
endif()

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_path(LIBDIVIDE_INCLUDE_DIR libdivide.h REQUIRED)

# Suffix of the targets of one form.
function(thornvel_form_suffix form out)
  if(form STREQUAL "gl")
    set(${out} "_gl" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The forms a helper builds: its FORMS argument when given, else THORNVEL_FORMS; either way only forms that
# THORNVEL_FORMS holds.
function(thornvel_forms_of out)
  set(forms ${THORNVEL_FORMS})
  if(ARGN)
    set(forms "")
    foreach(form IN LISTS ARGN)
      if(form IN_LIST THORNVEL_FORMS)
        list(APPEND forms ${form})
      endif()
    endforeach()
  endif()
  set(${out} ${forms} PARENT_SCOPE)
endfunction()

# The platform seam: the engine's libraries call the platform layer (baselayer.h), and the binary picks which
# one: the tests, fuzz targets and benchmarks the headless stand-in (test_platform), a program or a test of a
# real layer that layer. The binary names it in its THORNVEL_PLATFORM property; a library made with
# CALLS_PLATFORM then links it after itself and after everything that links it.

# thornvel_library(name SOURCES ... [SW_SOURCES ...] [GL_SOURCES ...] [DEPS our libs ...] [LIBS external ...]
#                  [SW_LIBS ...] [GL_LIBS ...] [INCLUDES dirs ...] [FORMS sw gl] [CALLS_PLATFORM])
# Makes one static library per form; DEPS name our own libraries without the form suffix. SW_ and GL_ sources
# and libraries belong to one form only. The folder of the .cmake file that calls it is on the library's public
# include path (its headers are found by bare name by everything that links it); its private/ subfolder, when
# there is one, only on the library's own (a test that needs it says PRIVATE_HEADERS).
function(thornvel_library name)
  cmake_parse_arguments(A "CALLS_PLATFORM" "" "SOURCES;SW_SOURCES;GL_SOURCES;DEPS;LIBS;SW_LIBS;GL_LIBS;INCLUDES;FORMS"
                        ${ARGN})
  thornvel_forms_of(forms ${A_FORMS})
  set(private_dir ${CMAKE_CURRENT_LIST_DIR}/private)
  if(EXISTS ${private_dir})
    set_property(GLOBAL PROPERTY THORNVEL_PRIVATE_DIR_${name} ${private_dir})
  endif()
  foreach(form IN LISTS forms)
    thornvel_form_suffix(${form} sfx)
    set(t ${name}${sfx})
    if(form STREQUAL "gl")
      add_library(${t} STATIC ${A_SOURCES} ${A_GL_SOURCES})
      target_compile_definitions(${t} PUBLIC THORNVEL_GL=1)
      target_link_libraries(${t} PUBLIC ${A_GL_LIBS})
    else()
      add_library(${t} STATIC ${A_SOURCES} ${A_SW_SOURCES})
      target_compile_definitions(${t} PUBLIC THORNVEL_GL=0)
      target_link_libraries(${t} PUBLIC ${A_SW_LIBS})
    endif()
    target_include_directories(${t} PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${A_INCLUDES})
    if(EXISTS ${private_dir})
      target_include_directories(${t} PRIVATE ${private_dir})
    endif()
    foreach(d IN LISTS A_DEPS)
      target_link_libraries(${t} PUBLIC ${d}${sfx})
    endforeach()
    target_link_libraries(${t} PUBLIC ${A_LIBS})
    if(A_CALLS_PLATFORM)
      target_link_libraries(${t} INTERFACE "$<TARGET_PROPERTY:THORNVEL_PLATFORM>")
    endif()
  endforeach()
endfunction()

# Adds the private/ folders of our libraries to a target's include path.
function(thornvel_private_headers target)
  foreach(lib IN LISTS ARGN)
    get_property(dir GLOBAL PROPERTY THORNVEL_PRIVATE_DIR_${lib})
    if(NOT dir)
      message(FATAL_ERROR "${target}: ${lib} has no private headers (or is not defined yet)")
    endif()
    target_include_directories(${target} PRIVATE ${dir})
  endforeach()
endfunction()

# thornvel_test(name SOURCES ... [SW_SOURCES ...] [GL_SOURCES ...] [DEPS our libs ...] [LIBS external ...]
#               [PRIVATE_HEADERS our libs ...] [FORMS sw gl] [PLATFORM our lib | NO_PLATFORM] [PREFIX text]
#               [RESOURCE_LOCK name] [COST seconds] [TEST_FILTER gtest filter])
# One GoogleTest binary per form; the gl form's tests are named with the prefix "gl.", and every test with PREFIX
# before that (a second binary of the same tests). TEST_FILTER limits the tests listed (the others are run by a
# test of the caller's own, under Xvfb for one). Its platform is the headless stand-in (tests/support), the
# layer PLATFORM names (tests of a real layer), or none (NO_PLATFORM).
function(thornvel_test name)
  if(NOT THORNVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_PLATFORM" "PLATFORM;PREFIX;RESOURCE_LOCK;COST;TEST_FILTER" "SOURCES;SW_SOURCES;GL_SOURCES;DEPS;LIBS;PRIVATE_HEADERS;FORMS"
                        ${ARGN})
  if(NOT A_PLATFORM)
    set(A_PLATFORM test_platform)
  endif()
  thornvel_forms_of(forms ${A_FORMS})
  foreach(form IN LISTS forms)
    thornvel_form_suffix(${form} sfx)
    set(t ${name}${sfx})
    if(form STREQUAL "gl")
      add_executable(${t} ${A_SOURCES} ${A_GL_SOURCES})
      set(prefix "${A_PREFIX}gl.")
    else()
      add_executable(${t} ${A_SOURCES} ${A_SW_SOURCES})
      set(prefix "${A_PREFIX}")
    endif()
    foreach(d IN LISTS A_DEPS)
      target_link_libraries(${t} PRIVATE ${d}${sfx})
    endforeach()
    if(NOT A_NO_PLATFORM)
      set_target_properties(${t} PROPERTIES THORNVEL_PLATFORM ${A_PLATFORM}${sfx})
      target_link_libraries(${t} PRIVATE ${A_PLATFORM}${sfx})
    endif()
    target_link_libraries(${t} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    thornvel_private_headers(${t} ${A_PRIVATE_HEADERS})
    target_compile_definitions(${t} PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                            THORNVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(lock "")
    if(A_RESOURCE_LOCK)
      set(lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
    endif()
    # Long tests start first (ctest runs the costliest first), so that they do not end the run alone.
    if(A_COST)
      list(APPEND lock COST ${A_COST})
    endif()
    set(filter "")
    if(A_TEST_FILTER)
      set(filter TEST_FILTER ${A_TEST_FILTER})
    endif()
    gtest_discover_tests(${t} TEST_PREFIX "${prefix}" DISCOVERY_MODE PRE_TEST ${filter}
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${lock} ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()

# thornvel_fuzzer(name SOURCES ... DEPS our libs ... [LIBS external ...] [PRIVATE_HEADERS our libs ...] [FORM gl]):
# a libFuzzer target (form sw; FORM gl: of thornvel-gl's libraries, made when the build has that form), built only
# with -DTHORNVEL_FUZZ=ON under clang; the shared test fixtures (tests/strux) are on its include path. Seeds:
# tests/fuzz/corpus/<name>/ when it exists; tools/fuzz runs them.
function(thornvel_fuzzer name)
  if(NOT THORNVEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "FORM" "SOURCES;DEPS;LIBS;PRIVATE_HEADERS" ${ARGN})
  # FORM gl: a target of thornvel-gl's libraries, made only when the build has that form.
  set(sfx "")
  if(A_FORM STREQUAL "gl")
    if(NOT "gl" IN_LIST THORNVEL_FORMS)
      return()
    endif()
    set(sfx "_gl")
  elseif(NOT "sw" IN_LIST THORNVEL_FORMS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
  foreach(d IN LISTS A_DEPS)
    target_link_libraries(${name} PRIVATE ${d}${sfx})
  endforeach()
  set_target_properties(${name} PROPERTIES THORNVEL_PLATFORM test_platform${sfx})
  target_link_libraries(${name} PRIVATE ${A_LIBS} test_platform${sfx})
  thornvel_private_headers(${name} ${A_PRIVATE_HEADERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY THORNVEL_FUZZERS ${name})
endfunction()

# thornvel_bench(name SOURCES ... [DEPS our libs ...] [LIBS external ...] [PRIVATE_HEADERS our libs ...]
#                [PLATFORM our lib] [FORMS sw gl]): a Google Benchmark binary named name (form sw; with FORMS gl
# also name_gl for thornvel-gl, built when that form is), built when THORNVEL_BENCH is on and run by bench/run.
# Its platform is the headless stand-in unless PLATFORM names a real layer; the shared test fixtures
# (tests/strux) are on its include path.
function(thornvel_bench name)
  if(NOT THORNVEL_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "PLATFORM" "SOURCES;DEPS;LIBS;PRIVATE_HEADERS;FORMS" ${ARGN})
  if(NOT A_PLATFORM)
    set(A_PLATFORM test_platform)
  endif()
  if(NOT A_FORMS)
    set(A_FORMS sw)
  endif()
  foreach(form IN LISTS A_FORMS)
    if(NOT form IN_LIST THORNVEL_FORMS)
      continue()
    endif()
    thornvel_form_suffix(${form} sfx)
    set(t ${name}${sfx})
    add_executable(${t} ${A_SOURCES})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/strux)
    foreach(d IN LISTS A_DEPS)
      target_link_libraries(${t} PRIVATE ${d}${sfx})
    endforeach()
    set_target_properties(${t} PROPERTIES THORNVEL_PLATFORM ${A_PLATFORM}${sfx})
    target_link_libraries(${t} PRIVATE ${A_PLATFORM}${sfx} ${A_LIBS} benchmark::benchmark)
    thornvel_private_headers(${t} ${A_PRIVATE_HEADERS})
  endforeach()
endfunction()
