#include <gtest/gtest.h>

#include "core/SysUtils.h"

namespace {

// One frame between the test and the capture.
[[gnu::noinline]] TStackTrace CaptureFromHelper(int ASkip) {
  TStackTrace stack = CaptureStackTrace(ASkip);
  asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
  return stack;
}

TEST(CaptureStackTrace, StartsInTheCallerAndSkipsWhatItIsAsked) {
  const TStackTrace here = CaptureStackTrace(0);
  const TStackTrace fromHelper = CaptureFromHelper(0);
  const TStackTrace skipped = CaptureFromHelper(1);
  ASSERT_GE(here.size(), 2u);
  ASSERT_GE(fromHelper.size(), 3u);
  ASSERT_GE(skipped.size(), 2u);
  // Whatever the unwinder adds in front (sanitizers do), the test's own caller comes next
  // after this frame in both captures.
  EXPECT_EQ(fromHelper[2], here[1]);
  EXPECT_EQ(skipped[1], here[1]);
  EXPECT_LE(CaptureStackTrace(0, 3).size(), 3u);
}

}  // namespace
