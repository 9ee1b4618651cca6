#pragma once
// What an executable of a sanitizer build hands its sanitizer. Included once per executable,
// by the file that holds main(): it defines the sanitizers' hooks.

#include "core/Sanitizers.h"

#if TV_ADDRESS_SANITIZER
// No leak is suppressed. LeakSanitizer matches a rule against every frame of a leak's stack, so
// a rule that names a library hides what our code gets from it and forgets; and no rule can
// name the library function that lost a block, as such stacks stop at the library's first frame
// (TLibrarySetUpLeaks in core/Sanitizers.h). The two libraries that lose blocks while they set
// up, fontconfig reading its configuration and libdbus when SDL connects, are set up where our
// code starts them, and the leak checker passes over that alone. What the display stack keeps
// for the life of the process (SDL, Mesa and LLVM, fontconfig's configuration) stays reachable
// from the libraries' globals, and a reachable block is never reported.

// A block's allocation and release are recorded with 16 frames rather than 30: the screens'
// stacks run deep, and walking them on every allocation took a tenth of the tests' time. Sixteen
// still reach past the standard library's own frames into the code that asked.
extern "C" const char* __asan_default_options() { return "malloc_context_size=16"; }
#endif

#if TV_THREAD_SANITIZER
// ThreadSanitizer clears the shadow of a block from 64 KiB up by mapping it anew, and each new
// mapping flushes the address translations of every thread. The software renderer allocates
// such blocks for each frame it draws: on a display test that was half the time, most of it in
// the kernel. Blocks below 1 MiB have their shadow cleared in place; larger ones, often left
// mostly untouched (the game logic's), are still cheaper to map anew.
extern "C" const char* __tsan_default_options() { return "clear_shadow_mmap_threshold=1048576"; }
#endif
