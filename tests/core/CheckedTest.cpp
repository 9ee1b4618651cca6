/*
 * Checks that the integer helpers raise on results that do not fit, and how real numbers are
 * turned into integers.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/Checked.h"

namespace {

// INT_MIN has no positive counterpart in 32 bits, so negating it or dividing it by -1 overflows.
TEST(Checked, OverflowRaisesInsteadOfWrapping) {
  EXPECT_EQ(CheckedAdd(2, 3), 5);
  EXPECT_THROW(CheckedAdd(INT_MAX, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(INT_MIN, 1), EIntOverflow);
  EXPECT_THROW(CheckedMul(65536, 65536), EIntOverflow);
  EXPECT_THROW(CheckedNeg(INT_MIN), EIntOverflow);
  EXPECT_THROW(CheckedDiv(INT_MIN, -1), EIntOverflow);
  EXPECT_THROW(CheckedDiv(1, 0), EZeroDivide);
  EXPECT_THROW(RangeChecked32(4294967296LL), ERangeError);
  EXPECT_EQ(CheckedMul64(4294967296LL, -3), -12884901888LL);
  EXPECT_THROW(CheckedMul64(4294967296LL, 4294967296LL), EIntOverflow);
  EXPECT_THROW(CheckedMul64(LLONG_MIN, -1), EIntOverflow);
  EXPECT_THROW(CheckIndexRange(-1, 3), ERangeError);
}

// A half goes to the even neighbour, so 1.5 and 2.5 both give 2.
TEST(Checked, RoundsHalvesToEven) {
  struct {
    long double Value;
    std::int64_t Expected;
  } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.Value), c.Expected) << static_cast<double>(c.Value);
  EXPECT_THROW(Round(1e30L), EIntOverflow);
  // 3e9 fits into 64 bits but not into 32.
  EXPECT_THROW(Round32(3e9L), ERangeError);
  EXPECT_EQ(Trunc(-2.7L), -2);
}

}  // namespace
