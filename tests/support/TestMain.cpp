// Test entry: the test runner's thread is the main thread of the dispatcher.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "services/core/Threads.h"

#if defined(__SANITIZE_ADDRESS__)
// The GL driver keeps caches for the life of the process and is unloaded when the window
// layer shuts down, so its blocks would show as leaks of an unknown module. Keeping the
// driver mapped lets these suppressions name it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:kms_swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n"
         "leak:libglapi.so\nleak:libgbm.so\nleak:libLLVM\n";
}

static void KeepGLDriverMapped() {
  for (const char* name : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0", "libgbm.so.1",
                           "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                           "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
    dlopen(name, RTLD_LAZY | RTLD_NODELETE);
}
#else
static void KeepGLDriverMapped() {}
#endif

int main(int argc, char** argv) {
  KeepGLDriverMapped();
  TThread::SetMainThread();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutdownThreadPool();
  return result;
}
