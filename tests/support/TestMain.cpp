// Test entry: the headless environment every test program runs in, and the test runner's
// thread as the dispatcher's main thread. Set here rather than by ctest so that running a test
// program by hand behaves the same.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Threads.h"
#include "platform/SanitizerDefaults.h"

#if TV_ADDRESS_SANITIZER
// The display stack's driver is unloaded when the window layer shuts down, so the blocks it
// keeps would show as leaks of an unknown module: keeping it mapped lets the suppressions'
// names match.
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
  // Headless drivers; a caller may still choose others (e.g. a real display).
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "0", 0);  // the software renderer's threads only slow tests down
  setenv("TV_SOURCE_DIR", TV_SOURCE_DIR, 0);
  KeepGLDriverMapped();
  TThread::SetMainThread();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutdownThreadPool();
  return result;
}
