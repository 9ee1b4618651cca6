// The 8-bit canvas of the glyph atlas over the fake rasterizer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OpenGLTools/GrayBitmap.h"
#include "platform/FakeFontRasterizer.h"
#include "tests/support/TestSupport.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

TEST(GrayBitmap, GrowingKeepsThePictureInTheTopLeftAndBlackensTheRest) {
  const auto settings = std::make_shared<TFakeFontSettings>();
  settings->Metrics = {2, 1, 3, 0};
  settings->Glyph = {1, 2, 0};
  TFakeFontRasterizer font(settings);
  TGrayBitmap bitmap;
  bitmap.Initialize();
  bitmap.SetFont(&font);
  bitmap.SetBound(4, 2);
  bitmap.TextOut(U'A', 0, 0);  // a 2 x 2 box one pixel right of the pen
  bitmap.SetBound(5, 3);
  const std::uint8_t a = FakeGlyphInk(U'A');
  std::vector<std::uint8_t> pixels(15);
  EXPECT_EQ(bitmap.GetGrayscalePixels(pixels, 0), 15);
  EXPECT_THAT(pixels, ElementsAreArray<std::uint8_t>({0, a, a, 0, 0,  //
                                                      0, a, a, 0, 0,  //
                                                      0, 0, 0, 0, 0}));
  // Coverage is kept where it is brighter (B's ink is one above A's); glyphs reaching past
  // the edges keep to the canvas.
  const std::uint8_t b = FakeGlyphInk(U'B');
  bitmap.TextOut(U'B', 0, 0);
  bitmap.TextOut(U'A', 0, 0);
  bitmap.TextOut(U'B', 2, 2);
  bitmap.TextOut(U'A', -2, -1);
  EXPECT_EQ(bitmap.GetGrayscalePixels(pixels, 0), 15);
  EXPECT_THAT(pixels, ElementsAreArray<std::uint8_t>({a, b, b, 0, 0,  //
                                                      0, b, b, 0, 0,  //
                                                      0, 0, 0, b, b}));
  // A second growth keeps the bottom row drawn after the first.
  bitmap.SetBound(5, 4);
  pixels.assign(20, 7);
  EXPECT_EQ(bitmap.GetGrayscalePixels(pixels, 0), 20);
  EXPECT_THAT(pixels, ElementsAreArray<std::uint8_t>({a, b, b, 0, 0,  //
                                                      0, b, b, 0, 0,  //
                                                      0, 0, 0, b, b,  //
                                                      0, 0, 0, 0, 0}));
}

// Glyphs go left to right, and what lies right of a row's ink is written without being read:
// a glyph drawn over ink keeps the brighter coverage there and its own beyond it.
TEST(GrayBitmap, AGlyphOverTheEndOfARowsInkKeepsTheBrighterCoverage) {
  const auto settings = std::make_shared<TFakeFontSettings>();
  settings->Metrics = {2, 1, 3, 0};
  settings->Glyph = {1, 2, 0};  // a 2 x 2 box one pixel right of the pen
  TFakeFontRasterizer font(settings);
  TGrayBitmap bitmap;
  bitmap.Initialize();
  bitmap.SetFont(&font);
  bitmap.SetBound(7, 3);
  const std::uint8_t a = FakeGlyphInk(U'A');
  const std::uint8_t b = FakeGlyphInk(U'B');  // one above A's
  bitmap.TextOut(U'B', 2, 0);   // columns 3 and 4
  bitmap.TextOut(U'A', 0, 0);   // columns 1 and 2, left of B's ink
  bitmap.TextOut(U'A', 3, 1);   // columns 4 and 5: over B in row 1, past it in row 2
  bitmap.TextOut(U'A', 5, -1);  // columns 6 and 7 (cut off), above the top
  std::vector<std::uint8_t> pixels(21);
  EXPECT_EQ(bitmap.GetGrayscalePixels(pixels, 0), 21);
  EXPECT_THAT(pixels, ElementsAreArray<std::uint8_t>({0, a, a, b, b, 0, a,  //
                                                      0, a, a, b, b, a, 0,  //
                                                      0, 0, 0, 0, a, a, 0}));
}

TEST(GrayBitmap, RowsAreReadFromAnOffsetIntoABufferLargeEnough) {
  TGrayBitmap bitmap;
  bitmap.Initialize();
  bitmap.SetBound(3, 4);
  EXPECT_EQ(bitmap.GetPixelsCount(1), 9);
  EXPECT_EQ(bitmap.GetPixelsCount(4), 0);
  std::vector<std::uint8_t> pixels(9, 7);
  EXPECT_EQ(bitmap.GetGrayscalePixels(pixels, 1), 9);
  EXPECT_THAT(pixels, testing::Each(0));
  EXPECT_EQ(bitmap.GetGrayscalePixels(pixels, 4), 0) << "no row below the bottom";
  std::vector<std::uint8_t> shorter(8);
  EXPECT_RAISES_MSG(bitmap.GetGrayscalePixels(shorter, 1), EOutOfMemory,
                    "Wrong buffer size. expected: 9, actual: 8");
}

TEST(FontData, CopiesTheDescriptionWithoutItsChangeHandler) {
  TFont font;
  font.SetName("DejaVu Sans");
  font.SetHeight(-13);
  font.SetStyle({fsBold, fsUnderline});
  int changes = 0;
  font.OnChange = [&] { ++changes; };
  TFontData data(font);
  data.SetColor(clWhite);
  EXPECT_EQ(changes, 0) << "the copy is the copy's own";
  EXPECT_EQ(font.Color(), clWindowText);
  const TFontFace face = data.Face();
  EXPECT_EQ(face.Name, "DejaVu Sans");
  EXPECT_EQ(face.Height, -13);
  EXPECT_TRUE(face.Bold);
  EXPECT_FALSE(face.Italic);
  EXPECT_EQ(data.Size(), 10);
  EXPECT_EQ(TFontData(data).Color(), clWhite);
}

}  // namespace
