# Unity builds, in every build kind: a library or test program compiles its files in batches of
# TV_UNITY_BATCH (in name order), one translation unit per batch. A developer's build batches as
# CI does, so a clash shows at once. The rules that keep files batchable and the opt-outs are in
# docs/ARCHITECTURE.md ("Builds and CI time").
# A tree configured under an older default (8, then 16) moves to the current one like a new tree,
# so that it batches as CI does; a value chosen by hand since is kept.
set(tv_unity_batch_default 32)
# (A tree of the default 8 recorded no default.)
set(tv_unity_batch_was 8)
if(DEFINED CACHE{TV_UNITY_BATCH_DEFAULT})
  set(tv_unity_batch_was ${TV_UNITY_BATCH_DEFAULT})
endif()
if(EXISTS ${CMAKE_BINARY_DIR}/CMakeCache.txt AND "${TV_UNITY_BATCH}" STREQUAL "${tv_unity_batch_was}"
   AND NOT tv_unity_batch_was EQUAL tv_unity_batch_default)
  set(TV_UNITY_BATCH ${tv_unity_batch_default}
      CACHE STRING "Source files per unity batch (0: one batch per target)" FORCE)
endif()
set(TV_UNITY_BATCH ${tv_unity_batch_default} CACHE STRING "Source files per unity batch (0: one batch per target)")
set(TV_UNITY_BATCH_DEFAULT ${tv_unity_batch_default}
    CACHE INTERNAL "The default TV_UNITY_BATCH the tree was configured with")
function(tv_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TV_UNITY_BATCH})
  # In a batch each .cpp file is an included one, so GCC would warn, as for a header, of its
  # classes whose members use its anonymous namespace.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The .cpp files of the current folder and of the subfolders named (screens grouped by area).
function(tv_sources out)
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARGN})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# tv_library(NAME DEPS ... PRIVATE_DEPS ... SUBDIRS ...): one static library from the .cpp files
# of the current folder and its named subfolders (a folder without sources yet gives an empty
# library).
function(tv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SUBDIRS" ${ARGN})
  tv_sources(sources ${ARG_SUBDIRS})
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY TV_LIBRARIES ${name})
  tv_unity(${name})
endfunction()

# tv_test(NAME DEPS ... LABELS ... SUBDIRS ...): one GoogleTest executable from the .cpp files of
# the current folder and its named subfolders. Its environment (headless drivers,
# TV_SOURCE_DIR) comes from the test main.
function(tv_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;SUBDIRS" ${ARGN})
  tv_sources(sources ${ARG_SUBDIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tv_testmain GTest::gtest GTest::gmock)
  tv_unity(${name})
  # The tests check the optimised libraries they link; their own code (assertion macros, tables
  # of cases) compiles without optimisation in a release build, a third cheaper than at -O1 and
  # no slower to run: the time goes in the libraries. Under ThreadSanitizer it stays at -O1, where
  # -O0 saved little and instruments every access of the test code.
  if(NOT TV_SANITIZE)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  endif()
  # UBSan checks the code under test, in the libraries; in the tests' own files it added a fifth
  # to their compile time under ASan. ASan stays: a test that reads what the program freed is
  # caught in its own code.
  if(TV_SANITIZE STREQUAL "address")
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 300
               LABELS "${ARG_LABELS}")
endfunction()

# tv_fuzz(NAME SOURCE DEPS ...): a libFuzzer target.
function(tv_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
