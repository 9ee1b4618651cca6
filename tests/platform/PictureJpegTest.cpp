// JPEG decoding: libjpeg's errors from inside its long jumps, its warnings, and the guard
// against files of endless scans.
#include <gtest/gtest.h>

#include "platform/Picture.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// Red grows by 16 per column and green by 16 per row, so sides of up to 16 stay within a byte (15
// * 16 = 240); larger ones would wrap.
std::vector<std::uint8_t> Gradient(int AWidth, int AHeight) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128});
  return pixels;
}

// Reads a big-endian length. The unsigned casts keep bytes of 0x80 and above from turning
// negative; the caller makes sure that APos + 1 is inside the file.
std::size_t Segment16(const std::string& AJpeg, std::size_t APos) {
  return static_cast<std::size_t>(static_cast<unsigned char>(AJpeg[APos]) << 8 | static_cast<unsigned char>(AJpeg[APos + 1]));
}

// Each scan of the file: where its marker starts and where its coded data ends.
std::vector<std::pair<std::size_t, std::size_t>> Scans(const std::string& AJpeg) {
  std::vector<std::pair<std::size_t, std::size_t>> scans;
  // Skips the two-byte start-of-image marker, which has no length field.
  std::size_t pos = 2;
  while (pos + 4 <= AJpeg.size() && static_cast<unsigned char>(AJpeg[pos]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(AJpeg[pos + 1]);
    if (marker == 0xD9) break;
    // A segment's length counts its own two bytes but not the marker's two. For a scan it covers
    // the header alone, so the end of the coded data has to be searched for.
    std::size_t next = pos + 2 + Segment16(AJpeg, pos + 2);
    if (marker == 0xDA) {
      // Coded data runs to the next marker that is neither a stuffed byte nor a restart.
      while (next + 1 < AJpeg.size()) {
        const auto following = static_cast<unsigned char>(AJpeg[next + 1]);
        if (static_cast<unsigned char>(AJpeg[next]) == 0xFF && following != 0 && (following < 0xD0 || following > 0xD7))
          break;
        ++next;
      }
      scans.emplace_back(pos, next);
    }
    pos = next;
  }
  return scans;
}

// Encoded once and shared, so tests damage their own copy.
const std::string& Progressive() {
  static const std::string jpeg = ConvertPixels(16, 16, 3, Gradient(16, 16), {"-interlace", "JPEG"}, "out.jpg");
  return jpeg;
}

TEST(PictureJpeg, ErrorInALaterScanArrivesWithItsReason) {
  std::string jpeg = Progressive();
  const auto scans = Scans(jpeg);
  ASSERT_GE(scans.size(), 2u);
  const std::size_t sos = scans[1].first;
  const std::size_t components = static_cast<unsigned char>(jpeg[sos + 4]);
  // After the component count come two bytes per component, then the spectral start and end. With
  // one component the end is at sos + 8; valid values stop at 63.
  jpeg[sos + 5 + 2 * components + 1] = 64;  // spectral end past the last coefficient
  EXPECT_TRUE(DecodeError(jpeg, TPictureKind::pkJPEG)
                  .starts_with("JPEG image is not valid: Invalid progressive parameters"));
  EXPECT_EQ(DecodePicture(Progressive(), TPictureKind::pkJPEG).Frames[0].Width(), 16);
}

TEST(PictureJpeg, EndlessScansAreRefused) {
  std::string jpeg = Progressive();
  const auto scans = Scans(jpeg);
  ASSERT_FALSE(scans.empty());
  const std::string scan = jpeg.substr(scans[0].first, scans[0].second - scans[0].first);
  std::string repeated;
  for (int i = 0; i < 600; ++i) repeated += scan;
  // The copies go in behind the last scan's data, ahead of the end marker, so the decoder meets
  // the valid scans first and then 600 more.
  jpeg.insert(scans.back().second, repeated);
  EXPECT_RAISES_MSG(DecodePicture(jpeg, TPictureKind::pkJPEG), EInvalidGraphic,
                    "JPEG image is not valid: more than 500 scans");
}

TEST(PictureJpeg, CutFileShowsWhatDecodes) {
  const std::string jpeg = ConvertPixels(16, 16, 3, Gradient(16, 16), {"-quality", "100"}, "out.jpg");
  const auto scans = Scans(jpeg);
  ASSERT_EQ(scans.size(), 1u);
  // The cut falls between the scan's marker and its end, so the size and the tables before it
  // survive and the picture keeps its full 16 × 16.
  const std::size_t cut = (scans[0].first + scans[0].second) / 2;
  const TPictureFile file = DecodePicture(jpeg.substr(0, cut), TPictureKind::pkJPEG);
  EXPECT_EQ(file.Frames[0].Width(), 16);
  EXPECT_EQ(file.Frames[0].Height(), 16);
  EXPECT_EQ(file.Frames[0].PixelForm(), TPixelForm::pfRGB);
}

}  // namespace
