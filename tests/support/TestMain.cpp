// Test entry: the headless environment every test program runs in, and the test runner's
// thread as the dispatcher's main thread. Set here rather than by ctest so that running a test
// program by hand behaves the same.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Threads.h"
#include "platform/SanitizerDefaults.h"

int main(int argc, char** argv) {
  // Headless drivers; a caller may still choose others (e.g. a real display).
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "0", 0);  // the software renderer's threads only slow tests down
  setenv("TV_SOURCE_DIR", TV_SOURCE_DIR, 0);
  TThread::SetMainThread();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutdownThreadPool();
  return result;
}
