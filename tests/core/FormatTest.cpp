/*
 * Checks how values become text: FormatArgs over an argument list, its variadic form Format, the
 * forgiving FormatDataText, and FloatToStr. Two tables drive the parameterised tests, one pairing
 * a format and its arguments with the exact text, the other holding formats that disagree with
 * their arguments and must raise EConvertError. Single tests then pin the error message, the
 * fallback for unfitting data texts and the point where a float turns to exponent form.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

// Arguments view their texts, so texts in the table must outlive it.
const std::string kOwnedText = "b";

struct TFormatCase {
  const char* Format;
  std::vector<TFormatArg> Args;
  const char* Expected;
};

class FormatTable : public testing::TestWithParam<TFormatCase> {};

TEST_P(FormatTable, Formats) {
  const TFormatCase& c = GetParam();
  EXPECT_EQ(FormatArgs(c.Format, c.Args), c.Expected) << c.Format;
}

// An explicit index also moves the running position: in "%1:s %0:s %s" the last %s follows index 0
// and takes argument 1, giving "y x y". A star takes its width from the list before the value, so
// {4, 7, 3, 8} prints 7 in width 4 and 8 in width 3. Hex digits follow the argument's size: -1
// gives 8 digits as an int and 16 as an int64.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTable,
    testing::Values(
        TFormatCase{"plain", {}, "plain"}, TFormatCase{"100%%", {}, "100%"},
        TFormatCase{"%d", {42}, "42"}, TFormatCase{"%d", {-7}, "-7"},
        TFormatCase{"%5d|", {42}, "   42|"}, TFormatCase{"%-5d|", {42}, "42   |"},
        TFormatCase{"%.4d", {-42}, "-0042"}, TFormatCase{"%d", {std::int64_t{-9223372036854775807LL - 1}}, "-9223372036854775808"},
        TFormatCase{"%u", {-1}, "4294967295"}, TFormatCase{"%x", {255}, "FF"},
        TFormatCase{"%x", {-1}, "FFFFFFFF"}, TFormatCase{"%.8X", {0x1A2B}, "00001A2B"},
        TFormatCase{"%x", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        TFormatCase{"%s and %s", {"a", kOwnedText}, "a and b"},
        TFormatCase{"%1:s %0:s %s", {"x", "y"}, "y x y"},
        TFormatCase{"%.2s|%4s|%-4s|", {"abcdef", "ab", "ab"}, "ab|  ab|ab  |"},
        TFormatCase{"%3s|", {"\xD0\xB4\xD0\xB0"}, " \xD0\xB4\xD0\xB0|"},  // width counts characters
        TFormatCase{"%*d|%-*d|", {4, 7, 3, 8}, "   7|8  |"},
        TFormatCase{"%.*f", {1, 2.25}, "2.2"},  // halves of a binary value go to even
        TFormatCase{"%f", {1.5}, "1.50"}, TFormatCase{"%.0f", {2.5}, "2"},
        TFormatCase{"%.3f", {-0.0001}, "0.000"},
        TFormatCase{"%n", {1234567.891}, "1,234,567.89"}, TFormatCase{"%.0n", {-1234.0}, "-1,234"},
        TFormatCase{"%m", {1234.5}, "1,234.50"},
        TFormatCase{"%e", {1234.5}, "1.23450000000000E+003"},
        TFormatCase{"%.3e", {-0.00012345}, "-1.23E-004"},
        TFormatCase{"%g", {1.5}, "1.5"}, TFormatCase{"%g", {1e20}, "1E20"},
        TFormatCase{"%g", {0.00005}, "0.00005"}, TFormatCase{"%g", {0.000001}, "1E-6"},
        TFormatCase{"%g", {100.0}, "100"}, TFormatCase{"%.3g", {1234.0}, "1.23E3"},
        TFormatCase{"%p", {reinterpret_cast<const void*>(std::uintptr_t{0xBEEF})}, "000000000000BEEF"},
        TFormatCase{"%d extra ignored", {1, 2}, "1 extra ignored"}),
    [](const auto& AInfo) { return "case" + std::to_string(AInfo.index); });

struct TBadFormat {
  const char* Format;
  std::vector<TFormatArg> Args;
};

class FormatMismatch : public testing::TestWithParam<TBadFormat> {};

TEST_P(FormatMismatch, RaisesConvertError) {
  const TBadFormat& c = GetParam();
  EXPECT_THROW(FormatArgs(c.Format, c.Args), EConvertError) << c.Format;
}

// Argument kinds must match the specifier: an integer does not serve for %f, nor a double for %d.
// "%5:d" points past a list of one, and "%*d" needs an integer width, which "w" is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMismatch,
    testing::Values(TBadFormat{"%d", {}}, TBadFormat{"%d", {"text"}}, TBadFormat{"%s", {5}},
                    TBadFormat{"%f", {5}}, TBadFormat{"%d", {1.5}}, TBadFormat{"%p", {5}},
                    TBadFormat{"%q", {5}}, TBadFormat{"trailing %", {}},
                    TBadFormat{"%5:d", {1}}, TBadFormat{"%s %s", {"one"}},
                    TBadFormat{"%*d", {"w", 1}}, TBadFormat{"%.", {1}}),
    [](const auto& AInfo) { return "case" + std::to_string(AInfo.index); });

TEST(Format, MessageNamesTheFormat) {
  try {
    Format("Need %d", "x");
    // Reached only if Format returned, so a missing exception fails the test instead of passing
    // unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format 'Need %d' invalid or incompatible with argument");
  }
}

// Unlike Format, FormatDataText does not raise on a mismatch: it keeps the format unexpanded and
// appends the arguments, a space before each.
TEST(Format, ADataTextThatDoesNotFitItsArgumentsShowsThemAfterIt) {
  EXPECT_EQ(FormatDataText("Not enough: %s.", "food"), "Not enough: food.");
  EXPECT_EQ(FormatDataText("Not enough: %d.", "food"), "Not enough: %d. food");
  EXPECT_EQ(FormatDataText("%s %s %s", "a", 7, std::int64_t{-8}), "%s %s %s a 7 -8");
  EXPECT_EQ(FormatDataText("%q", 2.5, std::uint64_t{18446744073709551615ULL}), "%q 2.5 18446744073709551615");
  EXPECT_EQ(FormatDataText("no place"), "no place");
}

TEST(Format, VariadicFormMatchesList) {
  EXPECT_EQ(Format("%s=%d (%.1f)", "k", 3, 0.25), "k=3 (0.2)");
}

TEST(FloatToStr, ShortestGeneralForm) {
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(-2.5), "-2.5");
  // Fifteen digits still print in full; 1e15 needs sixteen and switches to exponent form.
  EXPECT_EQ(FloatToStr(123456789012345.0), "123456789012345");
  EXPECT_EQ(FloatToStr(1e15), "1E15");
  EXPECT_EQ(FloatToStr(0), "0");
}

}  // namespace
