# Compiler settings shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  message(FATAL_ERROR "TESSVAR targets x86-64: battles rely on its 80-bit long double")
endif()

# No fast-math anywhere: every machine of a game must compute the same numbers.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-fast-math -ffp-contract=off)
# Every frame keeps its frame pointer: the lobby records the stack of whoever takes its lock, on
# every lock, by following them (CaptureFramePointers); the unwinder's tables made that record
# cost more than the rest of a day's work.
add_compile_options(-fno-omit-frame-pointer)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fdiagnostics-color=always)
endif()

# Debug information names the source folder /tessvar, whichever folder compiled an object: the
# compiler cache hands an object compiled in one worktree to another (tools/build.sh), which
# then named the first one's folder, and its frames in a sanitizer report were not taken as
# ours. tools/failed_output.py takes /tessvar for the source folder; a debugger is told with
# `set substitute-path /tessvar SOURCE_FOLDER`.
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=/tessvar)

# Optimised builds carry line tables only: function names and lines are all a stack trace or a
# sanitizer report needs, and full debug information (locals, types) costs a tenth to a third
# of the compile time. A sanitizer build at -O0 gets the same; only a plain Debug build,
# configured by hand for a debugger, keeps everything.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(tv_line_tables -gline-tables-only)
else()
  set(tv_line_tables -g1)
endif()
set(tv_lean_configs RELWITHDEBINFO)
if(TV_SANITIZE OR TV_FUZZ)
  list(APPEND tv_lean_configs DEBUG)
endif()
foreach(lang C CXX)
  foreach(config ${tv_lean_configs})
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${tv_line_tables}\\2"
           CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
  endforeach()
endforeach()

# Static libraries are thin archives: they name their objects instead of copying them, which
# spares a build tree a second copy of every library (a fifth of the ASan tree).
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# lld links a test program in a third of ld's time (the ASan `test_unitsform` 4.3 -> 1.3 s);
# a machine without it links with ld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TV_HAVE_LLD)
if(TV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(TV_SANITIZE STREQUAL "address")
  # Without UBSan's null and alignment checks: at -O0 they instrument every member access, and
  # cost half the objects' size and a quarter of their compile time. A null dereference still
  # stops the test with ASan's report and stack; the fuzz build, which feeds the parsers outside
  # input, keeps every check.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=alignment,null -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TV_SANITIZE STREQUAL "thread")
  # -O1 is enough for the race detector and compiles a fifth faster than -O2.
  add_compile_options(-fsanitize=thread -O1)
  add_link_options(-fsanitize=thread)
elseif(NOT TV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TV_SANITIZE must be empty, address or thread")
endif()

if(TV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TV_FUZZ needs clang (CXX=clang++-19)")
  endif()
  # UBSan's findings stop the target, so libFuzzer keeps the input; otherwise they only print.
  # -O1, as fuzzing services build: CI fuzzes each target for seconds, so compiling costs more
  # than the runs -O2 would speed up (-O1 compiles a sixth faster).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
endif()
