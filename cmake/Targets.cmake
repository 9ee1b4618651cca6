# Unity builds (TV_UNITY, on in the sanitizer and fuzz builds): each library and test program
# compiles its files in four groups, one translation unit per group, which halves their compile
# time. A file's group follows from its name alone, so adding a file never moves another: two
# files meet in a group from the day the second one is added, and a clash of their file-scope
# names shows in that branch's own sanitizer build, not after a merge. A file that cannot share
# (a name it must keep) is marked SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt.
option(TV_UNITY "Compile each target's files in a few unity groups" OFF)
set(TV_UNITY_GROUPS 4)
function(tv_unity target)
  if(NOT TV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Inside a group a .cpp file is an included file, so GCC would take its own anonymous types,
  # used by a class of the file, for a header's.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    string(MD5 hash "${name}")
    string(SUBSTRING "${hash}" 0 2 head)
    math(EXPR group "0x${head} % ${TV_UNITY_GROUPS}")
    set_property(SOURCE ${source} PROPERTY UNITY_GROUP "${target}_${group}")
  endforeach()
endfunction()

# tv_library(NAME DEPS ... PRIVATE_DEPS ...): one static library from the .cpp files of the
# current folder (a folder without sources yet gives an empty library).
function(tv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY TV_LIBRARIES ${name})
  tv_unity(${name})
endfunction()

# tv_test(NAME DEPS ... LABELS ...): one GoogleTest executable from the .cpp files of the
# current folder. Its environment (headless drivers, TV_SOURCE_DIR) comes from the test main.
function(tv_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tv_testmain GTest::gtest GTest::gmock)
  tv_unity(${name})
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
