// Test entry: the test runner's thread is the main thread of the dispatcher.
#include <gtest/gtest.h>

#include "services/core/Threads.h"

int main(int argc, char** argv) {
  TThread::SetMainThread();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutdownThreadPool();
  return result;
}
