# What keeps a clean build of everything (twice in ./test: plain and sanitised) short on a small
# machine. Nothing here changes what is compiled or what a test checks, only how much work the
# compiler and the linker do for it.
#
#   TESSERA_FAST_LINKER  link with lld when the compiler accepts it (ON)
#   TESSERA_UNITY        compile the test sources of one folder together, a few at a time (ON)
#
# Unity builds: a test folder's files share translation units of up to TESSERA_UNITY_BATCH
# files, so that gtest, the standard library and the engine headers are read and their inline
# code compiled once per unit instead of once per file. Names at file scope (anonymous
# namespaces, statics, `using namespace`) are then visible to the folder's other files of that
# unit: two helpers with the same name fail the build at once. Rename one, or keep the file out
# with the others in TESSERA_UNITY_ALONE below. -DTESSERA_UNITY=OFF compiles every file on its own.
include_guard(GLOBAL)
include(CheckLinkerFlag)

option(TESSERA_FAST_LINKER "Link with lld when available" ON)
option(TESSERA_UNITY "Compile the tests of one folder together, a few files at a time" ON)
set(TESSERA_UNITY_BATCH 4 CACHE STRING "Test sources per unity translation unit")

if(TESSERA_FAST_LINKER AND NOT EMSCRIPTEN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  check_linker_flag(CXX "-fuse-ld=lld" TESSERA_HAVE_LLD)
  if(TESSERA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Test sources compiled on their own (paths below tests/), each for a name it shares with a
# neighbour: g_log (core/LifecycleTest), a Camera() helper beside engine::Camera, Image meaning
# both engine::Image and engine::ui::Image, the ALL and COLORED list keys (journeys, gallery), the
# BarTexture() of the GL scene tests.
set(TESSERA_UNITY_ALONE
  engine/core/TaskTest.cpp
  engine/render/ProjectionTest.cpp
  engine/ui/HitTestTest.cpp
  game/e2e/ScreensJourneyTest.cpp
  game/e2e/TwoModelsByTouchTest.cpp
  game/gallery/GalleryProgressTest.cpp
  platform/GlPaintTest.cpp)

# The headers nearly every test reads, precompiled once per test binary.
set(TESSERA_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h> <algorithm> <chrono> <cmath> <cstdint> <filesystem> <functional> <map>
  <memory> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility> <vector>
  <glm/glm.hpp>)

# Precompiled headers and folder-wise unity units for one test binary; `root` is the folder its
# sources' groups are named from.
function(tessera_fast_test_build target root)
  target_precompile_headers(${target} PRIVATE ${TESSERA_TEST_PRECOMPILED_HEADERS})
  # ccache reuses objects built with a precompiled header only when told that is safe.
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
      env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${launcher})
  endif()
  if(NOT TESSERA_UNITY)
    return()
  endif()

  get_target_property(sources ${target} SOURCES)
  set(by_folder "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH relative ${root} ${source})
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR relative IN_LIST TESSERA_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(folder ${relative} DIRECTORY)
    # Named by folder only: a source in two binaries (the shared main) has one group.
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED files_${key})
      list(APPEND by_folder ${key})
    endif()
    list(APPEND files_${key} ${source})
  endforeach()

  # Sorted within a folder, so that a new file regroups only its own folder.
  foreach(key IN LISTS by_folder)
    list(SORT files_${key})
    list(LENGTH files_${key} count)
    math(EXPR units "(${count} + ${TESSERA_UNITY_BATCH} - 1) / ${TESSERA_UNITY_BATCH}")
    set(index 0)
    foreach(source IN LISTS files_${key})
      math(EXPR unit "${index} * ${units} / ${count}")
      set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${key}_${unit})
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ warns of a fixture in an anonymous namespace when its file is #included, which is meant
  # for headers read by many files; a source in a unity unit is still read once.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# COST of tests given as NAME:SECONDS, which ctest starts longest first; a clean checkout has no
# timings of its own to order by. Call it after the tests are declared. A name that is no test
# (any more) is left alone.
function(tessera_test_costs)
  set(discovered "")
  foreach(entry IN LISTS ARGN)
    string(REGEX MATCH "^(.+):([0-9]+)$" matched "${entry}")
    if(NOT matched)
      message(FATAL_ERROR "tessera_test_costs: '${entry}' is not NAME:SECONDS")
    endif()
    if(TEST ${CMAKE_MATCH_1})
      set_tests_properties(${CMAKE_MATCH_1} PROPERTIES COST ${CMAKE_MATCH_2})
    else()
      # A test gtest_discover_tests finds when ctest starts: set after its list is read.
      string(APPEND discovered "set_tests_properties([=[${CMAKE_MATCH_1}]=] PROPERTIES COST ${CMAKE_MATCH_2})\n")
    endif()
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/tessera_test_costs.cmake)
  file(WRITE ${file} "${discovered}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
