// Map effects without drawing: position against time (also across the clock's wrap), the
// camera's step, the time left and its range, and the life of a shared effect.

#include <gtest/gtest.h>

#include <cstdint>

#include "UnitsWindow/MapAnimations.h"
#include "core/SysUtils.h"

namespace {

// A moving object that tells when it is freed.
class TWatchedObject : public TAnimatedObject {
public:
  // AFreed is kept by reference and written when the object dies, so the flag must outlive the
  // object. Half way along this path is (200, 0).
  TWatchedObject(std::uint32_t ABegin, std::uint32_t ATime, bool& AFreed) : TAnimatedObject(ABegin, ATime), FFreed(AFreed) {
    FromPosition = {100, 200};
    MoveToPosition = {300, -200};
  }

protected:
  // The destructor is protected, so a test cannot delete the object or put it on the stack; it
  // ends through Release.
  ~TWatchedObject() override { FFreed = true; }

private:
  bool& FFreed;
};

TEST(MapAnimationsTest, AnObjectMovesLinearlyFromStartToTarget) {
  const struct {
    const char* Name;
    // 4294966796 is 500 below 2^32, so at Now = 0 the unsigned difference Now - Begin is 500, half
    // of the 1000 ms.
    std::uint32_t Begin, Now;
    float X, Y;
    bool Ended;
  } cases[] = {
      {"at the begin", 5000, 5000, 100, 200, false},
      {"half way", 5000, 5500, 200, 0, false},
      {"a millisecond before the end", 5000, 5999, 299.8f, -199.6f, false},
      {"at the end", 5000, 6000, 300, -200, true},
      {"across the clock's wrap, half way", 4294966796u, 0, 200, 0, false},
      {"across the clock's wrap, at the end", 4294966796u, 500, 300, -200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool freed = false;
    auto* effect = new TWatchedObject(c.Begin, 1000, freed);
    EXPECT_EQ(effect->ProcessOffset(c.Now), c.Ended);
    EXPECT_NEAR(effect->Position.X, c.X, 1e-3);
    EXPECT_NEAR(effect->Position.Y, c.Y, 1e-3);
    effect->Release(nullptr);
    EXPECT_TRUE(freed);
  }
}

TEST(MapAnimationsTest, TheTimeLeftRunsOnTheWrappingClock) {
  bool freed = false;
  auto* effect = new TWatchedObject(4294967000u, 1000, freed);
  // 4294967000 + 1000 passes 2^32 (4294967296) and leaves 704, so at clock 200 there are 504 ms
  // left.
  EXPECT_EQ(effect->EndTime(), 704u);
  EXPECT_EQ(effect->GetOffset(4294967000u), 1000);
  EXPECT_EQ(effect->GetOffset(200), 504);
  EXPECT_EQ(effect->GetOffset(1704), -1000) << "past the end";
  // Running in step with another effect.
  bool otherFreed = false;
  auto* other = new TWatchedObject(10, 20, otherFreed);
  other->CopyTime(*effect);
  EXPECT_EQ(other->BeginTime(), 4294967000u);
  EXPECT_EQ(other->EndTime(), 704u);
  // An effect longer than the signed range cannot tell its time left.
  effect->ChangeTime(0, 0x80000000u);
  // The difference 0x80000000 - 10 would itself fit the signed range, yet the call has to raise.
  EXPECT_THROW(effect->GetOffset(10), EIntOverflow);
  effect->Release(nullptr);
  other->Release(nullptr);
}

TEST(MapAnimationsTest, ACameraStepDividesByATenthOfItsOffset) {
  const struct {
    TPoint Diff;
    std::int32_t Ofs;
    TPoint Step;
  } cases[] = {{{100, -7}, 50, {20, -1}}, {{100, -7}, 5, {100, -7}}, {{100, -7}, -30, {100, -7}}, {{-99, 99}, 100, {-9, 9}}};
  // Both divisions are whole and drop the fraction: offset 50 gives the divisor 5, so 100 becomes
  // 20 and -7 becomes -1. Offsets 5 and -30 give no divisor above zero, and the step is then the
  // whole difference.
  for (const auto& c : cases) EXPECT_EQ(TAnimation::CalcOffset(c.Diff, c.Ofs), c.Step) << c.Ofs;
}

TEST(MapAnimationsTest, AnEffectHeldTwiceLivesUntilItsSecondRelease) {
  bool freed = false;
  auto* effect = new TWatchedObject(0, 100, freed);
  // A new effect already counts one holder, its creator, so this makes two and each needs its own
  // Release.
  effect->AddReference();
  EXPECT_EQ(effect->RefCount(), 2);
  effect->Release(nullptr);
  EXPECT_FALSE(freed);
  EXPECT_EQ(effect->RefCount(), 1);
  effect->Release(nullptr);
  EXPECT_TRUE(freed);
}

TEST(MapAnimationsTest, AnEffectWithoutDurationEndsAtItsTarget) {
  bool freed = false;
  auto* effect = new TWatchedObject(700, 0, freed);
  // Zero elapsed of zero counts as ended, while zero of 1000 does not. A share of 0 / 0 has no
  // value, so the target must be reached exactly.
  EXPECT_TRUE(effect->ProcessOffset(700));
  EXPECT_EQ(effect->Position.X, 300);
  EXPECT_EQ(effect->Position.Y, -200);
  effect->Release(nullptr);
}

}  // namespace
