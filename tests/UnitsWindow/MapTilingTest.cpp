// Cutting the map picture into tiles, without OpenGL: the worked sizes, and for every size
// that tiles must cover the map once, read only pixels it has and sample their texels one to one.

#include <gtest/gtest.h>

#include <vector>

#include "UnitsWindow/MapRenderer.h"
#include "platform/Picture.h"
#include "tests/OpenGLTools/FakeTextures.h"

namespace {

// One direction of one tile: the map position and size, the texture's first map pixel, its
// size and filled texels, and the drawn range in texels.
struct TAxisCase {
  std::int32_t Pos, Size, TexPos, TexSize, RealTexSize, FirstTexel, EndTexel;
};

TAxisCase XOf(const TTextureBatch& B) {
  // TexParam holds fractions of the texture's size; multiplying by that size gives texel numbers
  // again. The cast loses nothing, because sizes are powers of two and such fractions are exact in
  // a float: 511/512 * 512 is 511.
  return {B.X, B.Width, B.TexX, B.TexWidth, B.RealTexWidth, static_cast<std::int32_t>(B.TexParam.Left * B.TexWidth),
          static_cast<std::int32_t>(B.TexParam.Right * B.TexWidth)};
}
TAxisCase YOf(const TTextureBatch& B) {
  return {B.Y, B.Height, B.TexY, B.TexHeight, B.RealTexHeight, static_cast<std::int32_t>(B.TexParam.Top * B.TexHeight),
          static_cast<std::int32_t>(B.TexParam.Bottom * B.TexHeight)};
}

bool operator==(const TAxisCase& A, const TAxisCase& B) {
  return A.Pos == B.Pos && A.Size == B.Size && A.TexPos == B.TexPos && A.TexSize == B.TexSize &&
         A.RealTexSize == B.RealTexSize && A.FirstTexel == B.FirstTexel && A.EndTexel == B.EndTexel;
}
// GoogleTest finds this by argument type and prints the fields in a failure message instead of raw
// bytes.
void PrintTo(const TAxisCase& A, std::ostream* AOut) {
  *AOut << "{pos " << A.Pos << " size " << A.Size << " tex " << A.TexPos << " texsize " << A.TexSize << " real "
        << A.RealTexSize << " texels " << A.FirstTexel << ".." << A.EndTexel << "}";
}

TEST(MapTilingTest, WorkedSizesCutAsDescribed) {
  // Neighbouring textures overlap by two pixels so that texels at a seam have real neighbours. At
  // width 5000 the first tile draws texels 0 to 2046 and stops before its last. The second texture
  // starts at map pixel 2046 and draws from texel 1, which is pixel 2047. The third starts at
  // 4092, so 5000 - 4092 = 908 texels are filled in a texture of 1024.
  const struct {
    const char* Name;
    std::int32_t Width, Height, Tile;
    std::vector<TAxisCase> Columns, Rows;
  } cases[] = {
      {"5000 x 3000 with 2048", 5000, 3000, 2048,
       {{0, 2047, 0, 2048, 2048, 0, 2047}, {2047, 2046, 2046, 2048, 2048, 1, 2047}, {4093, 908, 4092, 1024, 908, 1, 908}},
       {{0, 2047, 0, 2048, 2048, 0, 2047}, {2047, 954, 2046, 1024, 954, 1, 954}}},
      {"600 x 400: the width drops to 512, the height keeps 2048", 600, 400, 2048,
       {{0, 511, 0, 512, 512, 0, 511}, {511, 90, 510, 128, 90, 1, 90}},
       {{0, 400, 0, 512, 400, 0, 400}}},
      {"exactly one full tile", 2048, 2048, 2048, {{0, 2048, 0, 2048, 2048, 0, 2048}}, {{0, 2048, 0, 2048, 2048, 0, 2048}}},
      {"the bundled map 1280 x 960", 1280, 960, 2048,
       {{0, 1023, 0, 1024, 1024, 0, 1023}, {1023, 258, 1022, 512, 258, 1, 258}},
       {{0, 960, 0, 1024, 960, 0, 960}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::int32_t columns = 0;
    const std::vector<TTextureBatch> batches = CalculateBatches(c.Width, c.Height, c.Tile, columns);
    ASSERT_EQ(columns, static_cast<std::int32_t>(c.Columns.size()));
    ASSERT_EQ(batches.size(), c.Columns.size() * c.Rows.size());
    for (std::size_t row = 0; row < c.Rows.size(); ++row)
      for (std::size_t column = 0; column < c.Columns.size(); ++column) {
        // Tiles are stored row by row: with 3 columns and 2 rows, index 4 is the middle tile of
        // the second row.
        const TTextureBatch& batch = batches[row * c.Columns.size() + column];
        EXPECT_EQ(XOf(batch), c.Columns[column]) << "column " << column;
        EXPECT_EQ(YOf(batch), c.Rows[row]) << "row " << row;
        EXPECT_EQ(batch.TexParam.AttributeIndex, 1);
      }
  }
  // The texture ranges as fractions.
  std::int32_t columns = 0;
  // Width 600 gives textures of 512 and 128. The second starts at pixel 510, skips one overlapping
  // texel and has 90 filled, hence the range 1/128 to 90/128.
  const std::vector<TTextureBatch> batches = CalculateBatches(600, 400, 2048, columns);
  EXPECT_FLOAT_EQ(batches[0].TexParam.Right, 511.0f / 512.0f);
  EXPECT_FLOAT_EQ(batches[1].TexParam.Left, 1.0f / 128.0f);
  EXPECT_FLOAT_EQ(batches[1].TexParam.Right, 90.0f / 128.0f);
  EXPECT_FLOAT_EQ(batches[0].TexParam.Bottom, 400.0f / 512.0f);
}

TEST(MapTilingTest, TilesCoverEveryMapPixelOnceAndReadOnlyPixelsTheMapHas) {
  // Sizes 1 to 200 are tried one by one, where the edge cases of small tiles lie; from there on
  // the step is 37. Height 1 gives a single row, so the number of tiles equals the number of
  // columns.
  for (const std::int32_t tile : {4, 16, 64, 2048})
    for (std::int32_t size = 1; size <= 3000; size += size < 200 ? 1 : 37) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", tile " << tile);
      std::int32_t columns = 0;
      const std::vector<TTextureBatch> batches = CalculateBatches(size, 1, tile, columns);
      ASSERT_EQ(static_cast<std::int32_t>(batches.size()), columns);
      ASSERT_GE(columns, 1);
      std::int32_t next = 0;
      for (const TTextureBatch& b : batches) {
        ASSERT_EQ(b.X, next) << "tiles meet";
        ASSERT_GE(b.TexX, 0);
        // Only the filled part counts here. The texture itself may reach past the picture, as its
        // size is rounded up to a power of two.
        ASSERT_LE(b.TexX + b.RealTexWidth, size) << "reads beyond the picture";
        ASSERT_LE(b.RealTexWidth, b.TexWidth);
        // A power of two shares no bit with the number below it: 512 & 511 is 0, but 600 & 599 is
        // 592.
        ASSERT_EQ(b.TexWidth & (b.TexWidth - 1), 0) << "a power of two";
        ASSERT_LE(b.TexWidth, std::max(tile, 4));
        // The drawn texels start at the tile's own first pixel and are filled.
        ASSERT_EQ(b.TexX + static_cast<std::int32_t>(b.TexParam.Left * b.TexWidth), b.X);
        ASSERT_LE(static_cast<std::int32_t>(b.TexParam.Right * b.TexWidth), b.RealTexWidth);
        // Width would not do here: in the worked table the last column of 5000 has size 908 but
        // draws only texels 1 to 907, and 4093 + 907 = 5000.
        next += b.DrawnWidth();
      }
      ASSERT_EQ(next, size) << "the drawn map ends at the picture's edge";
    }
}

TEST(MapTilingTest, AnEmptyMapHasNoTilesAndAnUnknownTileSizeIsRefused) {
  // Starts at -1 so that the 0 expected below must have been written by the call.
  std::int32_t columns = -1;
  EXPECT_TRUE(CalculateBatches(0, 0, 2048, columns).empty());
  EXPECT_EQ(columns, 0);
  EXPECT_THROW(CalculateBatches(10, 10, 0, columns), EAssertionFailed);
}

TEST(MapTilingTest, APictureIsBroughtToTheAreaBitmapsSize) {
  // 2 x 2 blocks halve to their average; one pixel widens to a plain area; the same size stays.
  const TPicture blocks = MakePicture(4, 2, TPixelForm::pfRGB,
                                      {10, 20, 30, 30, 40, 50, 200, 0, 0, 200, 0, 0,  //
                                       50, 60, 70, 70, 80, 90, 0, 0, 100, 0, 0, 100});
  // The left block's red is (10 + 30 + 50 + 70) / 4 = 40. In the right block red is (200 + 200 + 0
  // + 0) / 4 = 100 and blue 50.
  const TPicture halved = ScaleToMapSpace(blocks, 2, 1);
  EXPECT_EQ(halved.Pixels(), (std::vector<std::uint8_t>{40, 50, 60, 100, 0, 50}));
  const TPicture dot = MakePicture(1, 1, TPixelForm::pfGreyAlpha, {77, 200});
  // Six pixels of two bytes each: both channels are repeated and the pixel form is kept.
  const TPicture widened = ScaleToMapSpace(dot, 3, 2);
  EXPECT_EQ(widened.PixelForm(), TPixelForm::pfGreyAlpha);
  EXPECT_EQ(widened.Pixels(), (std::vector<std::uint8_t>{77, 200, 77, 200, 77, 200, 77, 200, 77, 200, 77, 200}));
  EXPECT_EQ(ScaleToMapSpace(blocks, 4, 2).Pixels(), blocks.Pixels());
}

}  // namespace
