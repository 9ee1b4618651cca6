// ".agr" animation files: encodings, frame lines, and the errors of bad fields and frames.
#include <gtest/gtest.h>

#include <map>

#include "platform/Picture.h"
#include "platform/PictureAgr.h"
#include "tests/support/TestSupport.h"

namespace {

// Stands in for the texture cache: the pictures it knows, and the names asked for.
struct TFakeFrames {
  // The sizes around 64 x 32 differ by one pixel in width, in height or in both, so a reader that
  // compared just one side would miss one of them. The flag is false for anim.gif alone, the one
  // picture here that isn't still.
  std::map<std::string, TAgrFramePicture> Pictures = {
      {"a.png", {true, 64, 32}},       {"b.png", {true, 64, 32}},      {"c.png", {true, 64, 32}},
      {"wide.png", {true, 65, 32}},    {"tall.png", {true, 64, 33}},   {"big.png", {true, 65, 33}},
      {"anim.gif", {false, 64, 32}},   {"кадр.png", {true, 64, 32}},   {"dir\\d.png", {true, 64, 32}},
  };
  // A name is recorded before it is looked up, so unknown names and the frame that causes an error
  // are listed too.
  std::vector<std::string> Asked;

  // The returned function keeps a pointer to this object, so the object must outlive it.
  TAgrFrameLoader Loader() {
    return [this](std::size_t AIndex, const std::string& AFileName) {
      // Compared before the name is added: the indexes must run 0, 1, 2 with no gap and no repeat.
      EXPECT_EQ(AIndex, Asked.size());
      Asked.push_back(AFileName);
      const auto found = Pictures.find(AFileName);
      // An unknown name gives a default picture, not an exception, so the error for a missing
      // frame has to come from the reader.
      return found == Pictures.end() ? TAgrFramePicture{} : found->second;
    };
  }
};

TEST(PictureAgr, EveryNonEmptyLineIsAFrameInFileOrder) {
  TFakeFrames frames;
  // The text mixes CR LF, lone LF and lone CR, and has empty lines at the start and in the middle.
  // Blanks around a name and before a delay are dropped, a third field is ignored, the backslash
  // stays in the name, and "+7" reads as 7.
  const TAgrAnimation animation = ReadAgrAnimation(
      "\r\n  a.png  , 100\r\n\r\nb.png,200,ignored\n\n\rdir\\d.png,0\rc.png,+7", frames.Loader());
  EXPECT_EQ(animation.FrameFiles, (std::vector<std::string>{"a.png", "b.png", "dir\\d.png", "c.png"}));
  EXPECT_EQ(animation.Delays, (std::vector<std::uint32_t>{100, 200, 0, 7}));
  EXPECT_EQ(frames.Asked, animation.FrameFiles);
  EXPECT_EQ(animation.Width, 64);
  EXPECT_EQ(animation.Height, 32);
}

// The same line is given in five encodings and must give the same UTF-8 name. The Windows-1251
// bytes can't pass for UTF-8: EA opens a three-byte sequence, but E0 after it is no continuation
// byte.
TEST(PictureAgr, EncodingComesFromTheByteOrderMarkElseUTF8ElseWindows1251) {
  const std::string utf8 = "\xD0\xBA\xD0\xB0\xD0\xB4\xD1\x80.png,5";  // "кадр.png,5"
  // Writes the mark, then each unit as two bytes: U+043A becomes 04 3A with the big end first and
  // 3A 04 with the little end first. ASCII units contain a zero byte, so the pairs are added as
  // strings of known length.
  auto utf16 = [](bool ABigEndian) {
    std::string text = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"кадр.png,5")) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      text += ABigEndian ? std::string{high, low} : std::string{low, high};
    }
    return text;
  };
  const struct {
    const char* Name;
    std::string File;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16, little end first", utf16(false)},
      {"UTF-16, big end first", utf16(true)},
      {"UTF-8 without a mark", utf8},
      {"Windows-1251", "\xEA\xE0\xE4\xF0.png,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeFrames frames;
    const TAgrAnimation animation = ReadAgrAnimation(c.File, frames.Loader());
    EXPECT_EQ(animation.FrameFiles, std::vector<std::string>{"кадр.png"});
    EXPECT_EQ(animation.Delays, std::vector<std::uint32_t>{5});
  }
}

TEST(PictureAgr, BadLinesAndFramesRaiseTheirErrors) {
  const std::string kNoFrames = "Анимация не имеет кадров";
  const std::string kNotStill = "Анимированные текстуры поддерживают только статические кадры";
  const std::string kSize = "Изображения в анимации должны быть одинакового размера";
  // A line of blanks isn't empty: it counts as a frame without a delay field. A blank before the
  // delay is accepted, one after it is not. "-5" is a valid integer, so it fails on its range and
  // not on its conversion.
  const struct {
    const char* Name;
    std::string File;
    std::string ClassName;
    std::string Message;
    std::vector<std::string> Asked;  // the frames loaded before the error
  } cases[] = {
      {"empty file", "", "EInvalidGraphic", kNoFrames, {}},
      {"only line breaks", "\r\n\n\r", "EInvalidGraphic", kNoFrames, {}},
      {"no delay field", "a.png", "ERangeError", "Range check error", {}},
      {"a line of blanks", "a.png,1\n   ", "ERangeError", "Range check error", {"a.png"}},
      {"delay not a number", "a.png,abc", "EConvertError", "'abc' is not a valid integer value", {}},
      {"empty delay", "a.png,", "EConvertError", "'' is not a valid integer value", {}},
      {"blank after the delay", "a.png,100 ", "EConvertError", "'100 ' is not a valid integer value", {}},
      {"hexadecimal delay", "a.png,$10", "EConvertError", "'$10' is not a valid integer value", {}},
      {"delay past 32 bits", "a.png,99999999999", "EConvertError", "'99999999999' is not a valid integer value", {}},
      {"negative delay", "a.png, -5", "ERangeError", "Range check error", {}},
      {"missing frame", "a.png,1\nmissing.png,1", "EInvalidGraphic", kNotStill, {"a.png", "missing.png"}},
      {"animated frame", "anim.gif,1", "EInvalidGraphic", kNotStill, {"anim.gif"}},
      {"wider frame", "a.png,1\nb.png,1\nwide.png,1", "EInvalidGraphic", kSize, {"a.png", "b.png", "wide.png"}},
      {"taller frame", "a.png,1\ntall.png,1", "EInvalidGraphic", kSize, {"a.png", "tall.png"}},
      {"larger frame", "a.png,1\nbig.png,1", "EInvalidGraphic", kSize, {"a.png", "big.png"}},
      // The delay is read before the frame's picture is loaded.
      {"bad delay of a missing frame", "a.png,1\nmissing.png,x", "EConvertError", "'x' is not a valid integer value",
       {"a.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeFrames frames;
    // The base class is caught and the class name compared as text, so one loop serves errors of
    // different classes.
    try {
      ReadAgrAnimation(c.File, frames.Loader());
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName(), c.ClassName);
      EXPECT_EQ(e.Message(), c.Message);
    }
    // Checked outside the try block, so it also shows that a bad field stopped the reader before
    // its frame was loaded.
    EXPECT_EQ(frames.Asked, c.Asked);
  }
}

}  // namespace
