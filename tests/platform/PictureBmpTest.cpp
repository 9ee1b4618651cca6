// Our bitmap reader over bitmaps built field by field.
#include <gtest/gtest.h>

#include "platform/Picture.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds the file from the spec and decodes it in one step. The move is written out because an
// element of a local object would otherwise be copied on return.
TPicture DecodeBmp(const TBmpSpec& ASpec) {
  TPictureFile file = DecodePicture(MakeBmp(ASpec), TPictureKind::pkBitmap);
  EXPECT_EQ(file.Frames.size(), 1u);
  return std::move(file.Frames[0]);
}

TEST(PictureBmp, EveryPixelFormatDecodesTo24BitColour) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456};
  // Narrow channels are widened to the full 0 to 255. In 5-5-5, 0x0210 has green 16 and blue 16 of
  // 31, and each becomes 0x84. In 5-6-5, 0x8410 has green 32 of 63, which becomes 0x82. With the
  // version 4 masks, 0x33221100 gives red 0x11, green 0x22 and blue 0x33; its low byte lies
  // outside the masks and is ignored.
  const struct {
    const char* Name;
    TBmpSpec Spec;
    // 0xRRGGBB with the top row first, whichever way the file stores its rows.
    std::vector<std::uint32_t> Expected;
  } cases[] = {
      // Ten pixels cross a byte; the rows are stored bottom first.
      {"1 bit", {40, 10, 2, 1, 0, {}, {0x000000, 0xFFFFFF}, {1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0}},
       {0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0xFFFFFF,
        0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0}},
      {"4 bits", {40, 3, 2, 4, 0, {}, palette, {5, 1, 2, 3, 4, 0}}, {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0}},
      // Indexes past a short colour table are black.
      {"8 bits, short table", {40, 2, 2, 8, 0, {}, {0xFF0000, 0x00FF00}, {1, 0, 7, 255}}, {0x00FF00, 0xFF0000, 0, 0}},
      {"8 bits, core header", {12, 2, 1, 8, 0, {}, palette, {5, 3}}, {0x123456, 0x0000FF}},
      {"16 bits 5-5-5", {40, 4, 1, 16, 0, {}, {}, {0x7C00, 0x03E0, 0x001F, 0x0210}}, {0xFF0000, 0x00FF00, 0x0000FF, 0x008484}},
      {"16 bits 5-6-5 masks after the header",
       {40, 4, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xF800, 0x07E0, 0x001F, 0x8410}},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}},
      {"24 bits, padded rows", {40, 3, 2, 24, 0, {}, {}, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}},
       {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}},
      {"24 bits, top-down", {40, 2, -2, 24, 0, {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {"32 bits, fourth byte ignored", {40, 2, 1, 32, 0, {}, {}, {0x80112233, 0x00445566}}, {0x112233, 0x445566}},
      {"32 bits, masks in a version 4 header",
       {108, 2, 1, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}, {}, {0x33221100, 0x665544FF}}, {0x112233, 0x445566}},
      {"32 bits, masks in a version 5 header, top-down",
       {124, 1, -2, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, {}, {0xFF00FF00, 0x000000FF}}, {0x00FF00, 0x0000FF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPicture picture = DecodeBmp(c.Spec);
    EXPECT_EQ(picture.Width(), c.Spec.Width);
    // A negative height in the spec only marks rows stored top first; the picture reports the
    // positive count.
    EXPECT_EQ(picture.Height(), std::abs(c.Spec.Height));
    EXPECT_EQ(picture.PixelForm(), TPixelForm::pfRGB);
    EXPECT_EQ(Colours(picture), c.Expected);
  }
}

TEST(PictureBmp, LastRowWithoutItsPaddingIsAccepted) {
  // Rows are stored bottom first, so the shortened row is the top one, with 0xABCDEF.
  std::string file = MakeBmp({40, 1, 2, 24, 0, {}, {}, {0xABCDEF, 0x123456}});
  file.pop_back();  // the row holds 3 bytes and 1 byte of padding
  EXPECT_EQ(Colours(DecodePicture(file, TPictureKind::pkBitmap).Frames[0]),
            (std::vector<std::uint32_t>{0xABCDEF, 0x123456}));
}

TEST(PictureBmp, MalformedBitmapsRaiseClearErrors) {
  // Each row takes 6 bytes of colour and 2 of padding, so the file has 14 + 40 + 16 = 70 bytes.
  // Cutting 5 bytes below therefore removes 3 bytes of real colour, not just padding.
  const std::string good = MakeBmp({40, 2, 2, 24, 0, {}, {}, {1, 2, 3, 4}});
  // Changes one little-endian field in a copy of the good file, so the cases don't affect each
  // other. APos counts from the header after the 14-byte file header: 0 is its size, 4 the width,
  // 14 the bit depth, which is just two bytes wide, and 16 the compression.
  auto withHeaderField = [&](std::size_t APos, std::uint32_t AValue, std::size_t ABytes = 4) {
    std::string file = good;
    for (std::size_t i = 0; i < ABytes; ++i) file[14 + APos + i] = static_cast<char>(AValue >> (8 * i) & 0xFF);
    return file;
  };
  // A header size of 4000 must be reported as truncated, not as unknown. The colour table and the
  // masks both start at byte 54 and take 12 bytes, so a file cut to 60 bytes keeps half of them.
  const struct {
    const char* Name;
    std::string File;
    const char* Message;
  } cases[] = {
      {"no signature", "XX" + good.substr(2), "Bitmap image is not valid: no bitmap file header"},
      {"unknown header", withHeaderField(0, 20), "Bitmap image is not valid: unknown header size 20"},
      {"header past the end", withHeaderField(0, 4000), "Bitmap image is not valid: the header is truncated"},
      {"2 bits", withHeaderField(14, 2, 2), "Bitmap with 2 bits per pixel is not supported"},
      {"run-length coded", withHeaderField(16, 1), "Bitmap compression 1 is not supported"},
      {"masks on 24 bits", withHeaderField(16, 3), "Bitmap compression 3 is not supported"},
      {"no width", withHeaderField(4, 0), "Picture has no pixels (0 x 2)"},
      {"pixels cut", good.substr(0, good.size() - 5), "Bitmap image is not valid: the pixel data is truncated"},
      {"colour table cut", MakeBmp({40, 1, 1, 8, 0, {}, {1, 2, 3}, {0}}).substr(0, 60),
       "Bitmap image is not valid: the colour table is truncated"},
      {"masks cut", MakeBmp({40, 1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0}}).substr(0, 60),
       "Bitmap image is not valid: the colour masks are truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_RAISES_MSG(DecodePicture(c.File, TPictureKind::pkBitmap), EInvalidGraphic, c.Message);
  }
}

}  // namespace
