/*
 * Checks a 128-byte text field in both directions: storing cuts UTF-8 text to whole characters and
 * leaves room for a final zero, while reading back copes with a missing zero and with broken
 * characters.
 */
#include "platform/PresenceCore.h"

#include <cstring>

#include "tests/support/TestSupport.h"

namespace {

std::string Repeat(const std::string& AText, int ACount) {
  std::string result;
  for (int i = 0; i < ACount; ++i) result += AText;
  return result;
}

TEST(SDKChar128Test, TextIsCutToAWholeCharacterAtOr127Bytes) {
  struct TCase {
    std::string Text;
    std::string Stored;
  };
  // At most 127 bytes fit beside the zero. 64 two-byte letters would be cut inside the last one,
  // so 63 remain, which is 126 bytes.
  const TCase cases[] = {
      {"", ""},
      {"TESSVAR", "TESSVAR"},
      {std::string(127, 'a'), std::string(127, 'a')},
      {std::string(200, 'a'), std::string(127, 'a')},
      {Repeat("Ж", 60), Repeat("Ж", 60)},       // 120 bytes: copied whole
      {Repeat("Ж", 64), Repeat("Ж", 63)},       // 128 bytes: a letter is never split
      {"a" + Repeat("Ж", 63), "a" + Repeat("Ж", 63)},  // exactly 127 bytes
      {Repeat("€", 43), Repeat("€", 42)},       // 129 bytes of three-byte characters
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TSDKChar128 field = TSDKChar128::FromString(c.Text);
    EXPECT_EQ(std::string(field.Data), c.Stored);
    EXPECT_EQ(field.Data[c.Stored.size()], '\0');
    EXPECT_EQ(field.ToString(), c.Stored);
  }
}

TEST(SDKChar128Test, ReadingBackStopsAtZeroOrTheFieldsEnd) {
  TSDKChar128 field;
  std::memset(field.Data, 'x', sizeof(field.Data));
  EXPECT_EQ(field.ToString(), std::string(128, 'x'));
  field.Data[3] = 0;
  EXPECT_EQ(field.ToString(), "xxx");
  // A lone lead byte followed by "x" is not valid UTF-8; it becomes U+FFFD, the three bytes EF BF
  // BD.
  field.Data[0] = '\xD0';  // a cut character is replaced, not passed on
  EXPECT_EQ(field.ToString(), "\xEF\xBF\xBDxx");
}

}  // namespace
