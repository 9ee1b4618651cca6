// GIF frames composed as a viewer shows them: disposal, transparency, clipping, delays.
#include <gtest/gtest.h>

#include "platform/Picture.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// Palette index i is the colour of letter kLetters[i].
constexpr const char* kLetters = "KRGBWY";
// The order is shared with kLetters: Letters turns a colour's position here into the letter at the
// same position, so the two must change together.
const std::vector<std::uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};

// A frame's pixels as letters, rows separated by "/".
std::string Letters(const TPicture& APicture) {
  std::string text;
  const std::vector<std::uint32_t> colours = Colours(APicture);
  // A slash goes in before each pixel after the first whose index is a multiple of the width, so
  // eight pixels of a 4-wide picture read like "RGGR/RRRR". A colour outside kPalette becomes "?",
  // which no expected string contains, so a wrong colour fails visibly.
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (i > 0 && i % static_cast<std::size_t>(APicture.Width()) == 0) text += '/';
    const auto found = std::find(kPalette.begin(), kPalette.end(), colours[i]);
    text += found == kPalette.end() ? '?' : kLetters[found - kPalette.begin()];
  }
  return text;
}

std::vector<std::string> FrameLetters(const TPictureFile& AFile) {
  std::vector<std::string> frames;
  for (const TPicture& frame : AFile.Frames) frames.push_back(Letters(frame));
  return frames;
}

// A frame at ALeft, ATop of AWidth × AHeight with indexes given as digits.
TGifFrame Frame(int ALeft, int ATop, int AWidth, int AHeight, std::string AIndexes, int ADisposal = 0,
                int ADelayCs = 0, int ATransparent = -1) {
  // Interlaced, Control and LocalPalette keep their defaults; tests that need other values set
  // them on the returned frame.
  TGifFrame frame;
  frame.Left = ALeft, frame.Top = ATop, frame.Width = AWidth, frame.Height = AHeight;
  frame.Indexes = std::move(AIndexes);
  frame.Disposal = ADisposal, frame.DelayCs = ADelayCs, frame.Transparent = ATransparent;
  return frame;
}

// Disposal codes of the GIF graphic control extension, where 0 is unspecified. A code says what
// happens to its frame's area before the next frame is drawn, so its effect shows one frame later.
constexpr int kNone = 1, kBackground = 2, kPrevious = 3;

TEST(PictureGif, FramesAreComposedAsAViewerShowsThem) {
  // In the background case, the red 2 × 2 frame gives WRRW/WRRW; its columns then turn blue, which
  // is index 3, and the green dot makes GBBW/WBBW. In the clipping case, the 3 × 2 frame at 2, 1
  // lands just its first two digits, 1 and 2, on the 4 × 2 screen as RG; the rest falls past the
  // right or bottom edge.
  const struct {
    const char* Name;
    int Background;
    std::vector<TGifFrame> Frames;
    std::vector<std::string> Expected;
  } cases[] = {
      {"kept frame: the next draws over it", 3,
       {Frame(0, 0, 4, 2, "11111111", kNone), Frame(1, 0, 2, 1, "22")},
       {"RRRR/RRRR", "RGGR/RRRR"}},
      {"unspecified disposal keeps the frame too", 3,
       {Frame(0, 0, 4, 2, "11111111", 0), Frame(0, 1, 1, 1, "4")},
       {"RRRR/RRRR", "RRRR/WRRR"}},
      {"disposal to background clears only the frame's rectangle", 3,
       {Frame(0, 0, 4, 2, "44444444", kNone), Frame(1, 0, 2, 2, "1111", kBackground), Frame(0, 0, 1, 1, "2")},
       {"WWWW/WWWW", "WRRW/WRRW", "GBBW/WBBW"}},
      {"disposal to previous restores what lay beneath", 0,
       {Frame(0, 0, 4, 2, "11111111", kNone), Frame(1, 1, 2, 1, "22", kPrevious), Frame(0, 0, 1, 1, "4", kPrevious),
        Frame(3, 0, 1, 1, "5")},
       {"RRRR/RRRR", "RRRR/RGGR", "WRRR/RRRR", "RRRY/RRRR"}},
      {"transparent pixels show the previous frame", 0,
       {Frame(0, 0, 4, 2, "11112222", kNone), Frame(0, 0, 4, 2, "30030330", kNone, 0, 0)},
       {"RRRR/GGGG", "BRRB/GBBG"}},
      {"a first frame smaller than the screen lies on the background", 5,
       {Frame(1, 1, 2, 1, "14")}, {"YYYY/YRWY"}},
      {"transparent pixels of a first frame show the background", 4,
       {Frame(0, 0, 4, 2, "12001200", 0, 0, 0)}, {"RGWW/RGWW"}},
      {"a frame past the screen's edge is clipped", 0,
       {Frame(0, 0, 4, 2, "00000000", kNone), Frame(2, 1, 3, 2, "123456", kBackground), Frame(0, 0, 1, 1, "4")},
       {"KKKK/KKKK", "KKKK/KKRG", "WKKK/KKKK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPictureFile file = DecodePicture(MakeGif({4, 2, kPalette, c.Background, c.Frames}), TPictureKind::pkGIF);
    EXPECT_EQ(FrameLetters(file), c.Expected);
    EXPECT_EQ(file.IsAnimated(), c.Expected.size() > 1);
    // Composed frames have no alpha, even where the file marks pixels transparent, because those
    // show the previous frame or the background.
    for (const TPicture& frame : file.Frames) EXPECT_EQ(frame.PixelForm(), TPixelForm::pfRGB);
  }
}

TEST(PictureGif, DelaysComeInMilliseconds) {
  const TPictureFile file = DecodePicture(
      MakeGif({2, 1, kPalette, 0, {Frame(0, 0, 2, 1, "12", 0, 10), Frame(0, 0, 2, 1, "21", 0, 0), Frame(0, 0, 2, 1, "33", 0, 255)}}),
      TPictureKind::pkGIF);
  // The file counts hundredths of a second, so 10 becomes 100 and 255 becomes 2550. A delay of 0
  // is passed on as 0, not raised to some minimum.
  EXPECT_EQ(file.Delays, (std::vector<std::uint32_t>{100, 0, 2550}));
  EXPECT_TRUE(file.IsAnimated());
}

TEST(PictureGif, ControlBlockAppliesToTheNextFrameOnly) {
  TGifFrame plain = Frame(0, 0, 2, 1, "11");
  plain.Control = false;
  const TPictureFile file = DecodePicture(
      MakeGif({2, 1, kPalette, 0, {Frame(0, 0, 2, 1, "12", kPrevious, 30, 1), plain}}), TPictureKind::pkGIF);
  // Index 1 is transparent in the first frame, so its first pixel shows the black background. The
  // second frame has no control block: its 1s must come out red and its delay 0, which fails if
  // the earlier transparency or delay carries over.
  EXPECT_EQ(FrameLetters(file), (std::vector<std::string>{"KG", "RR"}));
  EXPECT_EQ(file.Delays, (std::vector<std::uint32_t>{300, 0}));
}

TEST(PictureGif, LocalColourTableOverridesTheGlobalOne) {
  TGifFrame frame = Frame(0, 0, 2, 1, "01");
  frame.LocalPalette = {0xFFFFFF, 0xFFFF00};
  // Indexes 0 and 1 would read "KR" through the global table; the local one makes them white and
  // yellow.
  EXPECT_EQ(FrameLetters(DecodePicture(MakeGif({2, 1, kPalette, 0, {frame}}), TPictureKind::pkGIF)),
            (std::vector<std::string>{"WY"}));
  // Without a global table the background is black.
  EXPECT_EQ(FrameLetters(DecodePicture(MakeGif({3, 1, {}, 0, {frame}}), TPictureKind::pkGIF)),
            (std::vector<std::string>{"WYK"}));
}

TEST(PictureGif, InterlacedFrameRowsComeOutInPlace) {
  // Nine rows fill all four GIF interlace passes and give the first pass, which takes each eighth
  // row, two rows: 0 and 8. The digits are in display order, so the letters must come out in that
  // same order.
  TGifFrame frame = Frame(0, 0, 1, 9, "012345012");
  frame.Interlaced = true;
  EXPECT_EQ(FrameLetters(DecodePicture(MakeGif({1, 9, kPalette, 0, {frame}}), TPictureKind::pkGIF)),
            (std::vector<std::string>{"K/R/G/B/W/Y/K/R/G"}));
}

TEST(PictureGif, FileCutAfterAWholeFrameKeepsItsFrames) {
  // The last argument leaves out the trailer byte, so the data ends right after the second frame.
  const std::string file = MakeGif({2, 1, kPalette, 0, {Frame(0, 0, 2, 1, "12"), Frame(0, 0, 2, 1, "34")}, false});
  EXPECT_EQ(FrameLetters(DecodePicture(file, TPictureKind::pkGIF)), (std::vector<std::string>{"RG", "BW"}));
}

TEST(PictureGif, MalformedFilesRaiseClearErrors) {
  const std::string twoFrames = MakeGif({2, 1, kPalette, 0, {Frame(0, 0, 2, 1, "12"), Frame(0, 0, 2, 1, "34")}});
  // Unlike a missing trailer, a cut within a frame fails the whole file, although the first frame
  // is complete. The frame of width 0 is reported as a picture without pixels, not as an invalid
  // GIF.
  const struct {
    const char* Name;
    std::string File;
    const char* Message;
  } cases[] = {
      {"no frames", MakeGif({2, 1, kPalette, 0, {}}), "GIF image is not valid: no frames"},
      {"no colour table", MakeGif({2, 1, {}, 0, {Frame(0, 0, 2, 1, "12")}}),
       "GIF image is not valid: a frame has no colour table"},
      {"frame without pixels", MakeGif({2, 1, kPalette, 0, {Frame(0, 0, 0, 1, "")}}), "Picture has no pixels (0 x 1)"},
      {"cut inside a frame", twoFrames.substr(0, twoFrames.size() - 6),
       "GIF image is not valid: Failed to read from given file"},
      {"not a GIF", "PNG89a" + twoFrames.substr(6), "GIF image is not valid: Data is not in GIF format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectDecodeError(c.File, TPictureKind::pkGIF, c.Message);
  }
}

}  // namespace
