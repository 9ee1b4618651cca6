// The bundled map "vurn" of the scenario "vurnbasin" drawn as the world screen draws it, with
// zone highlights in the shipped colours and factors and every zone's owner icon, written as
// map-vurnbasin.png in the build folder; every pixel of the frame is checked.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/TextureCache.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "tests/UnitsWindow/MapFixtures.h"
#include "tests/UnitsWindow/VurnbasinMap.h"
#include "tests/support/TestSupport.h"

namespace {

class MapVurnbasinTest : public MapDrawFixture {};

TEST_F(MapVurnbasinTest, TheBundledMapShowsItsZonesHighlightsAndIcons) {
  TVurnbasinMap scene((SourceDir() / "data").string());
  TGlobalMapOpenGL& map = scene.Map();
  ASSERT_EQ(map.GetCustomBacklightCount(), 2);
  ASSERT_NE(map.AutoBacklight(), nullptr);
  map.UpdateImage();
  const std::vector<TRgba> frame = Frame();

  TPicture written(TMapGL::Width, TMapGL::Height, TPixelForm::pfRGB);
  for (int y = 0; y < TMapGL::Height; ++y)
    for (int x = 0; x < TMapGL::Width; ++x) std::copy_n(At(frame, x, y).begin(), 3, written.Row(y) + 3 * x);
  {
    std::ofstream file(TV_BUILD_DIR "/map-vurnbasin.png", std::ios::binary | std::ios::trunc);
    const std::string png = EncodePng(written);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(file.good()) << "writing " TV_BUILD_DIR "/map-vurnbasin.png";
  }

  // The expected frame: the picture, each highlight over it in list order, then the icons in
  // key order, each centred on its point and blended by its opacity.
  const TMapInfo& areas = scene.Areas();
  std::vector<TRgba> expected(frame.size());
  for (int y = 0; y < TMapGL::Height; ++y)
    for (int x = 0; x < TMapGL::Width; ++x) {
      TRgba pixel = PixelOf(scene.Picture(), x, y);
      for (std::int32_t i = 0; i < map.GetCustomBacklightCount(); ++i)
        pixel = Highlighted(pixel, areas, static_cast<const TBacklightOpenGLBase&>(*map.GetCustomBacklight(i)), x, y);
      expected[static_cast<std::size_t>(y) * TMapGL::Width + x] = Highlighted(pixel, areas, *map.AutoBacklight(), x, y);
    }
  std::map<std::string, std::size_t> byKey;
  for (std::size_t i = 0; i < scene.Icons().size(); ++i) byKey[AnsiUpperCase("Zone-" + std::to_string(i + 1))] = i;
  for (const auto& [key, i] : byKey) {
    const TPicture icon = std::move(LoadPicture(*FM->GetFileStream(scene.Icons()[i], {}), TPictureKind::pkPNG).Frames.front());
    const TPoint point = scene.IconPoints()[i];
    for (int y = 0; y < icon.Height(); ++y)
      for (int x = 0; x < icon.Width(); ++x) {
        const int sx = point.X - icon.Width() / 2 + x, sy = point.Y - icon.Height() / 2 + y;
        if (sx >= 0 && sy >= 0 && sx < TMapGL::Width && sy < TMapGL::Height) {
          // the icon laid over the map by its opacity: the badges are round
          TRgba& under = expected[static_cast<std::size_t>(sy) * TMapGL::Width + sx];
          if (icon.PixelForm() == TPixelForm::pfRGBA) {
            const std::uint8_t* p = icon.Row(y) + 4 * x;
            const std::uint32_t abgr = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            under = Over(under, static_cast<TColor>(abgr), 1.0f);
          } else {
            under = PixelOf(icon, x, y);
          }
        }
      }
  }
  int mismatches = 0;
  for (int y = 0; y < TMapGL::Height; ++y)
    for (int x = 0; x < TMapGL::Width; ++x)
      if (!Near(At(frame, x, y), expected[static_cast<std::size_t>(y) * TMapGL::Width + x]) && ++mismatches <= 5)
        ADD_FAILURE() << x << "," << y << ": " << Near(At(frame, x, y), expected[static_cast<std::size_t>(y) * TMapGL::Width + x]).message();
  EXPECT_EQ(mismatches, 0);

  // With the shipped factors the zone under the mouse is plainly tinted.
  const TPoint centre = areas.GetAreaCenter(TVurnbasinMap::kHoverZone);
  const TRgba under = PixelOf(scene.Picture(), centre.X, centre.Y), shown = At(frame, centre.X, centre.Y);
  int difference = 0;
  for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(under[c] - shown[c]));
  EXPECT_GE(difference, 40);
}

}  // namespace
