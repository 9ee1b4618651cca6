/*
 * Pins down the arithmetic and edge rules of the basic value types: rounding, rectangle bounds and
 * set operations.
 */
#include <gtest/gtest.h>

#include "core/Types.h"

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsBadInput) {
  struct TCase {
    std::int32_t Number, Numerator, Denominator, Expected;
  } cases[] = {
      {100, 8, 10, 80},     {5, 1, 2, 3},      {-5, 1, 2, -3},   {7, 1, -2, -4},
      {3, 1, 3, 1},         {4, 1, 3, 1},      {1, 1, 0, -1},    {0x7FFFFFFF, 2, 1, -1},
      {0x7FFFFFFF, 3, 3, 0x7FFFFFFF},
  };
  // 5 * 1 / 2 is 2.5 and gives 3. A zero denominator or a result beyond 32 bits gives -1, yet a
  // product beyond 32 bits is fine if the quotient fits.
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected)
        << c.Number << " * " << c.Numerator << " / " << c.Denominator;
}

TEST(TRect, ContainsExcludesRightAndBottomEdges) {
  // The last two arguments are width and height, so the right edge is 40 and the bottom 60.
  const TRect r = Bounds(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_TRUE(r.Contains({39, 59}));
  EXPECT_FALSE(r.Contains({40, 30}));
  EXPECT_FALSE(r.Contains({20, 60}));
  EXPECT_EQ(r.Size(), TSize(30, 40));
}

enum TColourKind { ckRed, ckGreen, ckBlue };

TEST(TSet, BehavesLikeASetOfEnumerationValues) {
  TSet<TColourKind> s{ckRed, ckBlue};
  EXPECT_TRUE(s.Contains(ckRed));
  EXPECT_FALSE(s.Contains(ckGreen));
  s.Exclude(ckRed);
  s.Include(ckGreen);
  EXPECT_EQ(s, (TSet<TColourKind>{ckGreen, ckBlue}));
  // Here * is intersection and - is difference.
  EXPECT_EQ(s * TSet<TColourKind>{ckBlue}, TSet<TColourKind>{ckBlue});
  EXPECT_TRUE((s - s).Empty());
}
