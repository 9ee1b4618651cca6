/*
 * Checks the text helpers for case folding, UTF-8 and UTF-16 conversion, number parsing and simple
 * string editing, mostly by comparing results with fixed tables. Non-ASCII letters are mostly
 * written as byte escapes, which makes the expected byte lengths visible.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

TEST(CaseFolding, FoldsEveryCoveredScript) {
  struct {
    const char* Mixed;
    const char* Folded;
  } cases[] = {
      {"Engine_Settings.INI", "engine_settings.ini"},
      {"\xC3\x80\xC3\x9E\xC3\x97", "\xC3\xA0\xC3\xBE\xC3\x97"},        // À Þ × (× stays)
      {"\xC4\x80\xC4\xB9\xC5\xB8\xC5\xBF", "\xC4\x81\xC4\xBA\xC3\xBFs"},  // Ā Ĺ Ÿ ſ
      {"\xCE\x91\xCE\xA3\xCF\x82\xCE\x86", "\xCE\xB1\xCF\x83\xCF\x83\xCE\xAC"},  // Α Σ ς Ά
      {"\xD0\x81\xD0\x96\xD0\xAF\xD1\xA0", "\xD1\x91\xD0\xB6\xD1\x8F\xD1\xA1"},  // Ё Ж Я Ѡ
      {"\xD3\x80\xD3\x81", "\xD3\x8F\xD3\x82"},                          // Ӏ Ӂ
      {"Zona-\xD0\x96" "Ab\xC3\x80", "zona-\xD0\xB6" "ab\xC3\xA0"},      // ASCII before and after others
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.Mixed), c.Folded) << c.Mixed;
}

TEST(CaseFolding, UpperIsTheInverseOfFoldingOnCasedLetters) {
  for (char32_t c = 0x20; c < 0x530; ++c) {
    const char32_t folded = FoldCodePoint(c);
    // The listed code points are left out because the way back need not lead to them: U+017F folds
    // to "s", whose capital is "S", and U+03C2 folds to the same sigma as the capital U+03A3.
    if (folded != c && c != 0x17F && c != 0xB5 && c != 0x345 && c != 0x3C2 && !(c >= 0x3CF && c <= 0x3F5) &&
        c != 0x3F9 && c != 0x37F && c != 0x3F7 && c != 0x3FA && !(c >= 0x3FD && c <= 0x3FF)) {
      EXPECT_EQ(UpperCodePoint(folded), c) << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(CaseFolding, CompareTextOrdersByCodePointNotLocale) {
  std::vector<std::string> names = {"beta", "Alpha", "\xD0\x91\xD0\xB0", "alpha2", "Zeta", "\xC3\xA9t\xC3\xA9"};
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return CompareText(a, b) < 0; });
  // Order follows the folded code points: "alpha" precedes "alpha2" as its prefix, "zeta" comes
  // after "beta", then U+00E9 and last the Cyrillic U+0431.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta", "Zeta", "\xC3\xA9t\xC3\xA9", "\xD0\x91\xD0\xB0"}));
  EXPECT_TRUE(SameText("\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"));
  EXPECT_FALSE(SameText("abc", "abd"));
}

TEST(Utf8, InvalidInputBecomesReplacementCharacters) {
  EXPECT_FALSE(IsValidUTF8("\xC0\xAF"));           // overlong
  EXPECT_FALSE(IsValidUTF8("\xED\xA0\x80"));       // surrogate
  EXPECT_FALSE(IsValidUTF8("\xE2\x82"));           // truncated
  EXPECT_TRUE(IsValidUTF8("\xF0\x9F\x98\x80 ok"));
  // FF can never occur in UTF-8; that one byte becomes U+FFFD (EF BF BD) and its neighbours stay.
  EXPECT_EQ(SanitizeUTF8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(UTF16ToUTF8(u"\xD83D"), "\xEF\xBF\xBD");  // lone high surrogate
  EXPECT_EQ(UTF8ToUTF16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
  // Counts UTF-16 units: one for the letter and a surrogate pair for the emoji.
  EXPECT_EQ(UTF16Length("a\xF0\x9F\x98\x80"), 3u);
  // Three bytes would cut the second two-byte letter in half, so it is dropped whole and two bytes
  // remain.
  EXPECT_EQ(TruncateUTF8("\xD0\xB0\xD0\xB1", 3), "\xD0\xB0");
}

// Leading blanks pass and trailing ones do not. Hexadecimal text may fill all 32 bits, so
// $FFFFFFFF is -1, while decimal 2147483648 is one above the largest value and fails.
TEST(Numbers, IntegerTexts) {
  struct {
    const char* Text;
    bool Ok;
    std::int32_t Value;
  } cases[] = {{"42", true, 42},        {"-42", true, -42},     {"+7", true, 7},
               {"  12", true, 12},      {"12 ", false, 0},      {"", false, 0},
               {"$FF", true, 255},      {"0x10", true, 16},     {"$FFFFFFFF", true, -1},
               {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"1x", false, 0},
               {"-", false, 0}};
  for (const auto& c : cases) {
    std::int32_t value = 0;
    EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok) << c.Text;
    // The zeros in the failing rows are never compared.
    if (c.Ok) {
      EXPECT_EQ(value, c.Value) << c.Text;
    }
  }
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_EQ(StrToIntDef("bad", -3), -3);
}

TEST(Numbers, RealTextsAcceptPointOrComma) {
  double value = 0;
  EXPECT_TRUE(TryStrToFloat("1,5", value));
  EXPECT_DOUBLE_EQ(value, 1.5);
  EXPECT_TRUE(TryStrToFloat(" -2.25e1 ", value));
  EXPECT_DOUBLE_EQ(value, -22.5);
  EXPECT_FALSE(TryStrToFloat("nan", value));
  EXPECT_FALSE(TryStrToFloat("1.5x", value));
  // Beyond the range of a double, which ends near 1.8e308: refused instead of becoming infinity.
  EXPECT_FALSE(TryStrToFloat("1e999", value));
}

TEST(Texts, TrimSplitReplace) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(SplitString("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", true, true), "a-b-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", true, false), "aXb-c");
  // The long s takes two bytes but matches the one-byte "s", so the match has to be cut out by its
  // length in the original text. The X keeps its case, as only the comparison is folded.
  EXPECT_EQ(StringReplace("\xC5\xBFX", "s", "+", true, true), "+X");  // folding changes byte length
}

}  // namespace
