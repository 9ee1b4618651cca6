// Pictures are outside input: a declared size beyond the limits is refused before anything
// is allocated for it, whatever the file's pixel data.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Picture.h"
#include "core/Format.h"
#include "core/Streams.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

std::string BigEndian32(std::uint32_t AValue) {
  return {static_cast<char>(AValue >> 24), static_cast<char>(AValue >> 16), static_cast<char>(AValue >> 8),
          static_cast<char>(AValue)};
}

// A PNG header of the size given and hardly any pixel data.
std::string PngHeaderOnly(std::uint32_t AWidth, std::uint32_t AHeight) {
  return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", BigEndian32(AWidth) + BigEndian32(AHeight) + std::string("\x08\x02\0\0\0", 5)) +
         PngChunk("IDAT", "\x78\x9C") + PngChunk("IEND", "");
}

// A JPEG whose frame header declares AWidth × AHeight.
std::string JpegOfSize(std::uint16_t AWidth, std::uint16_t AHeight) {
  std::vector<std::uint8_t> pixels(8 * 8 * 3, 200);
  std::string jpeg = ConvertPixels(8, 8, 3, pixels, {}, "out.jpg");
  const std::size_t sof = jpeg.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  jpeg[sof + 5] = static_cast<char>(AHeight >> 8), jpeg[sof + 6] = static_cast<char>(AHeight);
  jpeg[sof + 7] = static_cast<char>(AWidth >> 8), jpeg[sof + 8] = static_cast<char>(AWidth);
  return jpeg;
}

TEST(PictureLimits, OversizedPicturesAreRefusedBeforeDecoding) {
  const TPictureLimits defaults;
  TPictureLimits wide;  // sides unbounded: only the bytes stop a picture
  wide.MaxSide = std::numeric_limits<std::int32_t>::max();
  TGifFrame hugeFrame;
  hugeFrame.Width = 20000, hugeFrame.Height = 1, hugeFrame.Indexes = "0";
  const struct {
    const char* Name;
    std::string File;
    TPictureKind Kind;
    TPictureLimits Limits;
    const char* Message;
  } cases[] = {
      {"bitmap one pixel too wide", MakeBmp({40, 16385, 1, 24, 0, {}, {}, {}}).substr(0, 54), TPictureKind::pkBitmap,
       defaults, "Picture of 16385 x 1 is larger than the limit of 16384"},
      // 2^30 × 2^30 × 3 bytes: counted in 64 bits, never wrapped to a small number.
      {"bitmap of 2^60 pixels", MakeBmp({40, 1 << 30, 1 << 30, 24, 0, {}, {}, {}}).substr(0, 54), TPictureKind::pkBitmap,
       wide, "Picture needs more than the limit of 1073741824 bytes of pixels"},
      // (2^31 - 1)^2 × 3 bytes does not even fit 64 bits.
      {"bitmap of the largest sides", MakeBmp({40, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, {}, {}}).substr(0, 54),
       TPictureKind::pkBitmap, wide, "Picture needs more than the limit of 1073741824 bytes of pixels"},
      {"png too tall", PngHeaderOnly(1, 20000), TPictureKind::pkPNG, defaults,
       "Picture of 1 x 20000 is larger than the limit of 16384"},
      {"png of 10^12 pixels", PngHeaderOnly(1000000, 1000000), TPictureKind::pkPNG, wide,
       "Picture needs more than the limit of 1073741824 bytes of pixels"},
      {"jpeg too large", JpegOfSize(20000, 20000), TPictureKind::pkJPEG, defaults,
       "Picture of 20000 x 20000 is larger than the limit of 16384"},
      {"gif screen too large", MakeGif({20000, 3, {0}, 0, {}, true}), TPictureKind::pkGIF, defaults,
       "Picture of 20000 x 3 is larger than the limit of 16384"},
      {"gif frame too large", MakeGif({2, 1, {0}, 0, {hugeFrame}, true}).substr(0, 40), TPictureKind::pkGIF, defaults,
       "Picture of 20000 x 1 is larger than the limit of 16384"},
      {"limit below the picture", MakeBmp({40, 4, 2, 24, 0, {}, {}, std::vector<std::uint32_t>(8)}), TPictureKind::pkBitmap,
       {3, 1 << 20}, "Picture of 4 x 2 is larger than the limit of 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_RAISES_MSG(DecodePicture(c.File, c.Kind, c.Limits), EInvalidGraphic, c.Message);
  }
}

// Every composed frame of a GIF counts, with its record: many small frames on a large screen
// add up, and so do many frames on a tiny one.
TEST(PictureLimits, GifFramesShareOneBudget) {
  TGifSpec spec{4, 2, {0, 0xFFFFFF}, 0, {}, true};
  TGifFrame dot;
  dot.Width = 1, dot.Height = 1, dot.Indexes = "1";
  // The canvas and three frames of 24 bytes each fit, each frame with its record.
  for (const TPictureLimits limits : {TPictureLimits{16384, 96, 0}, TPictureLimits{16384, 126, 10}}) {
    SCOPED_TRACE(limits.FrameCost);
    spec.Frames.assign(3, dot);
    EXPECT_EQ(DecodePicture(MakeGif(spec), TPictureKind::pkGIF, limits).Frames.size(), 3u);
    spec.Frames.assign(4, dot);
    EXPECT_RAISES_MSG(DecodePicture(MakeGif(spec), TPictureKind::pkGIF, limits), EInvalidGraphic,
                      Format("Picture needs more than the limit of %d bytes of pixels", limits.MaxBytes));
  }
}

// A frame whose descriptor claims far more than its data holds is read a row at a time.
TEST(PictureLimits, AGifFrameClaimingMoreThanItsDataCostsARow) {
  TGifFrame claim;
  claim.Width = 16384, claim.Height = 16384, claim.Indexes = "1";
  const std::string gif = MakeGif({2, 1, {0, 0xFFFFFF}, 0, {claim}, true});
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A child's peak starts where the test program stands, so what decoding adds shows alone.
  EXPECT_EXIT(
      {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        std::fprintf(stderr, "%s\n", DecodeError(gif, TPictureKind::pkGIF).c_str());
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        std::_Exit(after.ru_maxrss - before.ru_maxrss < 64 * 1024 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "GIF image is not valid: ");
}

TEST(PictureLimits, StreamLargerThanTheLimitIsRefused) {
  TMemoryStream stream(std::string(2000, 'x'));
  EXPECT_RAISES_MSG(LoadPicture(stream, TPictureKind::pkPNG, {16384, 1000}), EInvalidGraphic,
                    "Picture file is larger than the limit of 1000 bytes");
}

}  // namespace
