/*
 * Checks that charset names in varied spellings give a decoder whose output is valid UTF-8 even
 * for broken bytes, and that unusable names raise EEncodingError with the name in its message.
 */
#include "platform/CharsetDecoder.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(CharsetDecoderTest, DecodesKnownCharsetsIntoValidUTF8) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Text;
  };
  // Literals are split after some hex escapes because \x takes every hex digit that follows it,
  // the b included. The five bytes from F8 on each become one U+FFFD.
  const TCase cases[] = {
      {"utf-8", "\xD0\x9F\xD1\x80\xD0\xB8", "При"},
      {" UTF-8 ", "ok", "ok"},
      {"iso-8859-1", "\xE9t\xE9", "été"},
      {"windows-1251", "\xCF\xF0\xE8", "При"},
      {"utf-16le", std::string("\xFF\xFE" "1\0", 4), "\xEF\xBB\xBF" "1"},  // the mark is decoded too
      {"utf-8", "a\xF8\x88\x80\x80\x80" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {"utf-16le", std::string("1\0" "2", 3), "1\xEF\xBF\xBD"},  // a cut last character
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = TCharsetDecoder::GetEncoding(c.Name)->Decode(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(text, c.Text);
    EXPECT_TRUE(IsValidUTF8(text));
  }
}

TEST(CharsetDecoderTest, UnknownOrMalformedNamesRaise) {
  for (const char* name : {"x-no-such", "", "ut\x03" "f-8", "utf-16//TRANSLIT"})
    EXPECT_RAISES_MSG(TCharsetDecoder::GetEncoding(name), EEncodingError, std::string("Unknown encoding: ") + name);
}

}  // namespace
