/*
 * Checks the bit, text prefix, UTF-16 and byte order helpers against tables of inputs and expected
 * results. Edge inputs such as zero, empty text, lone surrogates and the last code point stand in
 * the same tables as plain ones. The encoding test also decodes what it has encoded, to show that
 * both directions agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/BitHelpers.h"

namespace {

// Zero has no set bit and gives -1; 6 is binary 110, so its highest bit is 2.
TEST(BitHelpers, HighestSetBitAndPowersOfTwo) {
  struct TCase {
    std::uint32_t Value;
    std::int32_t HighestBit;
    bool IsPower;
  };
  const TCase cases[] = {{0, -1, false},         {1, 0, true},           {2, 1, true},
                         {6, 2, false},          {0x80000000u, 31, true}, {0x80000001u, 31, false},
                         {0xFFFFFFFFu, 31, false}, {1024, 10, true}};
  for (const TCase& c : cases) {
    EXPECT_EQ(GetMaxIndexOfSetBit(c.Value), c.HighestBit) << c.Value;
    // Whether 0 counts as a power of two depends on the second argument, so it is checked apart
    // below.
    if (c.Value != 0) {
      EXPECT_EQ(IsPOTValue(c.Value, false), c.IsPower) << c.Value;
    }
  }
  EXPECT_TRUE(IsPOTValue(0, true));
  EXPECT_FALSE(IsPOTValue(0, false));
}

TEST(BitHelpers, StringUnionLengthStopsAtTheShorterTextAndTheMaximum) {
  struct TCase {
    std::u16string A, B;
    std::int32_t Max, Expected;
  };
  // The explicit length 3 keeps the zero character and what follows it in the text. A negative
  // maximum gives 0.
  const TCase cases[] = {
      {u"abc", u"abd", 10, 2},    {u"abc", u"abc", 10, 3},  {u"abc", u"abcdef", 100, 3},
      {u"abc", u"abc", 2, 2},     {u"", u"abc", 5, 0},      {u"abc", u"abc", -1, 0},
      {u"ABC", u"abc", 3, 0},     {std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), 5, 2},
  };
  for (const TCase& c : cases) EXPECT_EQ(GetStringUnionLength(c.A, c.B, c.Max), c.Expected);
}

TEST(BitHelpers, SurrogatePairsDecodeAndInvalidInputGivesReplacement) {
  struct TCase {
    std::u16string Text;
    char32_t Expected;
  };
  // The first pair decodes as 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. One literal is split
  // before A, because A is a hex digit and would be read into the escape.
  const TCase cases[] = {
      {u"\xD83D\xDE00", 0x1F600}, {u"A", 0x41},    {u"\xFFFF", 0xFFFF}, {u"\xDBFF\xDFFF", 0x10FFFF},
      {u"", 0xFFFD},              {u"\xD83D", 0xFFFD}, {u"\xD83D" u"A", 0xFFFD}, {u"\xDE00", 0xFFFD},
  };
  for (const TCase& c : cases) EXPECT_EQ(SurrogateToUCS4Char(c.Text), c.Expected) << std::hex << static_cast<std::uint32_t>(c.Expected);

  EXPECT_TRUE(IsFirstSurrogateChar(0xD800));
  EXPECT_TRUE(IsFirstSurrogateChar(0xDBFF));
  EXPECT_FALSE(IsFirstSurrogateChar(0xDC00));
  EXPECT_FALSE(IsFirstSurrogateChar(u'A'));
}

TEST(BitHelpers, CodePointsEncodeAsOneOrTwoUnits) {
  struct TCase {
    char32_t Code;
    std::u16string Expected;
  };
  const TCase cases[] = {
      {0x1F600, u"\xD83D\xDE00"}, {0x41, u"A"},          {0xFFFF, u"\xFFFF"},   {0x10000, u"\xD800\xDC00"},
      {0x10FFFF, u"\xDBFF\xDFFF"}, {0x110000, u"\xFFFD"}, {0xD800, u"\xFFFD"},   {0xDFFF, u"\xFFFD"},
  };
  for (const TCase& c : cases) {
    char16_t units[2] = {0, 0};
    const std::int32_t count = UCS4ToSurrogate(c.Code, units);
    EXPECT_EQ(std::u16string(units, count), c.Expected) << std::hex << static_cast<std::uint32_t>(c.Code);
    // The replacement character stands for an invalid code, which cannot be decoded back.
    if (c.Expected != u"\xFFFD") {
      EXPECT_EQ(SurrogateToUCS4Char(std::u16string(units, count)), c.Code);
    }
  }
}

TEST(BitHelpers, SwapAnyReversesTheBytes) {
  struct TCase {
    std::string Bytes, Expected;
  };
  // With an odd length the middle byte stays in place.
  const TCase cases[] = {{"\x01\x02\x03\x04", "\x04\x03\x02\x01"}, {"abc", "cba"}, {"a", "a"}, {"", ""},
                         {"abcdefgh", "hgfedcba"}};
  for (const TCase& c : cases) {
    std::string bytes = c.Bytes;
    SwapAny(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(bytes, c.Expected);
  }
  std::uint32_t pixel = 0x11223344;
  SwapAny(&pixel, 4);
  EXPECT_EQ(pixel, 0x44332211u);
}

}  // namespace
