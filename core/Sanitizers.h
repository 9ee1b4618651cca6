#pragma once
// Which sanitizer the translation unit is compiled with, whichever compiler compiles it: GCC
// names it by a macro, Clang only by a feature test. Each is 1 or 0.

#if defined(__has_feature)
#define TV_HAS_FEATURE(AFeature) __has_feature(AFeature)
#else
#define TV_HAS_FEATURE(AFeature) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || TV_HAS_FEATURE(address_sanitizer)
#define TV_ADDRESS_SANITIZER 1
#else
#define TV_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__) || TV_HAS_FEATURE(thread_sanitizer)
#define TV_THREAD_SANITIZER 1
#else
#define TV_THREAD_SANITIZER 0
#endif

#undef TV_HAS_FEATURE

#if TV_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

// While one lives, the leak checker never reports what this thread allocates. Only for a system
// library's set-up, which keeps its blocks for the life of the process and loses a few on the
// way. Their stacks stop at the library's first frame: the fast stack walk follows frame
// pointers, which the system's libraries lack, and the slow one deadlocks once the software
// renderer has compiled a shader (the unwinder then allocates with its own lock held, and the
// allocation walks the stack again). So no suppression can name the library function that lost
// them, and one that names the library hides what our code gets from it and forgets.
class TLibrarySetUpLeaks {
public:
#if TV_ADDRESS_SANITIZER
  TLibrarySetUpLeaks() { __lsan_disable(); }
  ~TLibrarySetUpLeaks() { __lsan_enable(); }
#else
  TLibrarySetUpLeaks() = default;
  ~TLibrarySetUpLeaks() {}  // not trivial: a scope that is only declared is no unused variable
#endif
  TLibrarySetUpLeaks(const TLibrarySetUpLeaks&) = delete;
  TLibrarySetUpLeaks& operator=(const TLibrarySetUpLeaks&) = delete;
};
