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
