#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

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

// Both captures, taken ADepth frames below the caller of Nested; each starts in Nested's
// innermost frame.
struct TBothCaptures {
  TStackTrace Unwound;
  std::vector<std::uintptr_t> Followed;
};

[[gnu::noinline]] TBothCaptures Nested(int ADepth, int ASkip, int AMaxFrames) {
  TBothCaptures result;
  if (ADepth > 0) {
    result = Nested(ADepth - 1, ASkip, AMaxFrames);
  } else {
    result.Unwound = CaptureStackTrace(ASkip);
    std::array<std::uintptr_t, 64> frames{};
    result.Followed.assign(frames.begin(), frames.begin() + CaptureFramePointers(frames.data(), AMaxFrames, ASkip));
  }
  asm volatile("" ::: "memory");  // keeps the recursion from becoming a tail call
  return result;
}

// The frame pointers lead through the same frames as the unwinder's tables, on the main
// thread and on another one (whose stack the walk finds for itself), and skip and stop as
// asked.
TEST(CaptureFramePointers, FollowsTheFramesTheUnwinderFinds) {
  const auto check = [] {
    constexpr int kDepth = 5;
    const TBothCaptures full = Nested(kDepth, 0, 16);
    // The first addresses are two calls in the innermost frame; from there on both name the
    // callers: the nested frames, this lambda and its caller.
    ASSERT_GE(full.Unwound.size(), kDepth + 3u);
    ASSERT_GE(full.Followed.size(), kDepth + 3u);
    for (std::size_t i = 1; i < kDepth + 3u; ++i) EXPECT_EQ(full.Followed[i], full.Unwound[i]) << "frame " << i;

    const TBothCaptures skipped = Nested(kDepth, 2, 16);
    ASSERT_GE(skipped.Followed.size(), kDepth + 1u);
    EXPECT_EQ(skipped.Followed[0], full.Followed[2]);
    EXPECT_EQ(skipped.Followed[kDepth], full.Followed[kDepth + 2]);

    EXPECT_EQ(Nested(kDepth, 0, 3).Followed.size(), 3u);
    EXPECT_TRUE(Nested(kDepth, 0, 0).Followed.empty());
  };
  check();
  std::thread other(check);
  other.join();
}

}  // namespace
