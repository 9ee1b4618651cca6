/*
 * Checks the conversion of stored bytes to UTF-8 text and back, and the splitting of text into
 * lines. Tables pair an input with its expected result, and the other tests cover damaged bytes
 * and characters that Windows-1251 lacks. The tests share just two constant strings, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StrUtils.h"
#include "core/TextEncoding.h"

namespace {

// "Привет ё €" with a character outside the basic plane (U+1F600) where the encoding holds it.
const std::string kCyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91 \xE2\x82\xAC";
const std::string kEmoji = "\xF0\x9F\x98\x80";

TEST(TextEncoding, DecodesEachStoredFormAndEncodesItBack) {
  // The UTF-16 rows pass their length because they hold a zero byte, at which a plain literal
  // would end.
  struct {
    const char* Name;
    std::string Bytes;
    TTextEncoding Encoding;
    std::string Text;
  } cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF" + kCyrillic + kEmoji, TTextEncoding::teUTF8BOM, kCyrillic + kEmoji},
      {"UTF-8 without mark", kCyrillic + kEmoji, TTextEncoding::teUTF8, kCyrillic + kEmoji},
      {"UTF-16 LE", std::string("\xFF\xFE\x1F\x04\x3D\xD8\x00\xDE", 8), TTextEncoding::teUTF16LE, "\xD0\x9F" + kEmoji},
      {"UTF-16 BE", std::string("\xFE\xFF\x04\x1F\xD8\x3D\xDE\x00", 8), TTextEncoding::teUTF16BE, "\xD0\x9F" + kEmoji},
      {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8 \x88", TTextEncoding::teWindows1251, kCyrillic},
      {"ASCII", "plain=1", TTextEncoding::teUTF8, "plain=1"},
  };
  for (const auto& c : cases) {
    TTextEncoding found{};
    EXPECT_EQ(DecodeText(c.Bytes, found), c.Text) << c.Name;
    EXPECT_EQ(found, c.Encoding) << c.Name;
    EXPECT_EQ(EncodeText(c.Text, c.Encoding), c.Bytes) << c.Name;
  }
}

// Includes 0x98, which the code page leaves unassigned, so the conversion must carry it through
// too.
TEST(TextEncoding, EveryWindows1251ByteSurvivesARoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string text = Windows1251ToUTF8(all);
  EXPECT_TRUE(IsValidUTF8(text));
  EXPECT_TRUE(FitsWindows1251(text));
  EXPECT_EQ(UTF8ToWindows1251(text), all);
}

TEST(TextEncoding, DamagedInputBecomesReplacementCharacters) {
  TTextEncoding found{};
  // The literal is split because "a" is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(DecodeText(std::string("\xEF\xBB\xBF" "a\xFF", 5), found), "a\xEF\xBF\xBD");
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE" "a\x00" "b", 5), found), "a\xEF\xBF\xBD");  // odd last byte
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x3D\xD8", 4), found), "\xEF\xBF\xBD");        // lone surrogate
}

TEST(TextEncoding, CharactersWindows1251LacksBecomeQuestionMarks) {
  EXPECT_FALSE(FitsWindows1251(kEmoji));
  EXPECT_EQ(UTF8ToWindows1251("a" + kEmoji + "\xE4\xB8\xAD"), "a??");
}

TEST(TextEncoding, SplitsLinesAtEveryKindOfLineEnd) {
  using TLines = std::vector<std::string_view>;
  struct {
    std::string Text;
    TLines Lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"", {}},
      {"\n", {""}},
  };
  // "\r\n" counts as one end but "\n\r" as two, and an end at the close of the text adds no empty
  // line.
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.Text), c.Lines) << c.Text;
}

}  // namespace
