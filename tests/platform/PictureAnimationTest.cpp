// The frame due at a time: the walk through the delays, its phase, wrapping tick counts,
// and animations whose delays are all 0.
#include <gtest/gtest.h>

#include "platform/Picture.h"

namespace {

TEST(PictureAnimation, FrameDueWalksThroughTheDelays) {
  const std::vector<std::uint32_t> delays = {100, 200};
  const struct {
    std::int32_t LastFrame;
    std::uint32_t LastTime;
    std::uint32_t Now;
    std::int32_t Frame;
    std::uint32_t FrameStart;
  } cases[] = {
      {0, 0, 0, 0, 0},       {0, 0, 99, 0, 0},     {0, 0, 100, 1, 100},  {0, 0, 250, 1, 100},
      {0, 0, 299, 1, 100},   {0, 0, 300, 0, 300},  {1, 100, 250, 1, 100}, {1, 100, 300, 0, 300},
      // A long pause keeps the phase: 1000 ms is three whole cycles and frame 0 again.
      {0, 0, 1000, 1, 1000}, {0, 0, 1099, 1, 1000},
      // The tick count wraps: 0x110 ms have passed.
      {0, 0xFFFFFF00u, 0x10, 1, 0xFFFFFF64u},
  };
  for (const auto& c : cases) {
    std::uint32_t lastTime = c.LastTime;
    EXPECT_EQ(ActualFrameIndex(delays, c.LastFrame, lastTime, c.Now), c.Frame) << c.Now;
    EXPECT_EQ(lastTime, c.FrameStart) << c.Now;
  }
}

TEST(PictureAnimation, DelaysOfZero) {
  std::uint32_t lastTime = 5;
  // No frame ever ends: the first is shown, whatever frame was shown before.
  EXPECT_EQ(ActualFrameIndex({0, 0, 0}, 2, lastTime, 1000), 0);
  EXPECT_EQ(lastTime, 1000u);
  // A frame of 0 ms among others is passed over.
  lastTime = 0;
  EXPECT_EQ(ActualFrameIndex({0, 50}, 0, lastTime, 10), 1);
  EXPECT_EQ(lastTime, 0u);
  EXPECT_EQ(ActualFrameIndex({}, 3, lastTime, 10), 0);
}

TEST(PictureAnimation, LongestPauseOverTinyDelaysEndsAtOnce) {
  std::uint32_t lastTime = 0;
  EXPECT_EQ(ActualFrameIndex({1, 1, 1}, 0, lastTime, 0xFFFFFFFFu), 0);  // 2^32 - 1 = 3 × 1431655765
  EXPECT_EQ(lastTime, 0xFFFFFFFFu);
}

}  // namespace
