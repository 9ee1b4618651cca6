// The map drawn on the real driver (Mesa's software renderer, offscreen) with small synthetic
// maps: a zone's fill and border, an area one pixel wide, a palette without opacity, zoom steps
// with scrolling, tiles meeting without seams, two-byte areas, highlights over each other,
// keyed icons and effects, and textures released only at the next frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <set>
#include <thread>
#include <utility>

#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/GLFunctions.h"
#include "UnitsWindow/MapAnimations.h"
#include "UnitsWindow/MapRenderer.h"
#include "core/SysUtils.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/UnitsWindow/MapFixtures.h"

namespace {

// TColor holds red in its lowest byte and opacity in the highest. The pictures in these tests are
// given the other way round, as 0xRRGGBB, so 0xFF0000 is red there.
constexpr TColor kRed = static_cast<TColor>(0xFF0000FF);
constexpr TColor kGreen = static_cast<TColor>(0xFF00FF00);
constexpr TColor kBlue = static_cast<TColor>(0xFFFF0000);
constexpr TRgba kBlack{0, 0, 0, 255};

// A palette highlight for AMap: the listed areas in their colours, the factors given as 0..255.
std::unique_ptr<TBacklightOpenGLBase> Highlight(const TGlobalMapOpenGL& AMap,
                                                std::initializer_list<std::pair<std::int32_t, TColor>> AColours,
                                                std::uint16_t ABorder, std::uint16_t AFill) {
  auto highlight = std::make_unique<TBacklightOpenGLBase>();
  // Starting from the map's own area colours gives the palette its size and leaves the unlisted
  // areas as the map has them. An area beyond that palette makes at() throw. The callers load the
  // map first.
  highlight->Backlight() = AMap.GetAreasColor();
  for (const auto& [area, colour] : AColours) highlight->Backlight().at(static_cast<std::size_t>(area)) = colour;
  highlight->SetBorderAlpha(ABorder);
  highlight->SetFillAlpha(AFill);
  return highlight;
}

// A picture of pseudo-random colours, the same in every run.
TPicture Noise(int AWidth, int AHeight) {
  // The state is captured by reference and moves on with each pixel, so the colours depend on the
  // order of the calls. The shift drops the low eight bits, which vary least in such a generator,
  // and leaves 24 bits for a colour.
  std::uint32_t state = 12345;
  return ColourPicture(AWidth, AHeight, [&](int, int) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  });
}

// A block of area 1, an area one pixel wide at x = ALine (area 2), area 3 around them.
std::unique_ptr<TMapInfo> BlockAndLine(int AWidth, int AHeight, int ABlockLeft, int ABlockRight, int ABlockTop,
                                       int ABlockBottom, int ALine) {
  // The values go row by row, as the map stores them. The block's bounds are inclusive, and the
  // block is tested first, so it would win where the line crosses it.
  std::vector<std::uint32_t> values;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      values.push_back(x >= ABlockLeft && x <= ABlockRight && y >= ABlockTop && y <= ABlockBottom ? 1 : x == ALine ? 2 : 3);
  return AreaMap(AWidth, AHeight, 1, values);
}

class MapDrawTest : public MapDrawFixture {
protected:
  // Every pixel of the frame's top-left AWidth x AHeight as AHighlight makes the picture at
  // full size; black beyond the map.
  void ExpectHighlighted(const TPicture& APicture, const TMapInfo& AAreas, const TBacklightBase* AHighlight,
                         int AWidth, int AHeight) {
    // The frame is read once, so the map must have been drawn before this is called. A failed
    // ASSERT below leaves only this helper, and the calling test goes on.
    const std::vector<TRgba> frame = Frame();
    // The cast is unchecked: the highlight passed in has to be a TBacklightOpenGLBase.
    const auto& highlight = static_cast<const TBacklightOpenGLBase&>(*AHighlight);
    for (int y = 0; y < AHeight; ++y)
      for (int x = 0; x < AWidth; ++x) {
        // Callers pass a size larger than the picture to prove that neither fill nor outline
        // spills over the map's edge.
        const bool inside = x < APicture.Width() && y < APicture.Height();
        const TRgba expected = inside ? Highlighted(PixelOf(APicture, x, y), AAreas, highlight, x, y) : kBlack;
        ASSERT_TRUE(Near(At(frame, x, y), expected)) << x << "," << y;
      }
  }
};

TEST_F(MapDrawTest, AZoneIsFilledAndOutlinedAndAnAreaOnePixelWideIsAllBorder) {
  const std::unique_ptr<TMapInfo> areas = BlockAndLine(24, 16, 2, 11, 2, 11, 14);
  const TPicture picture = ColourPicture(24, 16, [](int, int) { return 0x646464u; });
  TGlobalMapOpenGL map;
  map.Load(picture, areas.get(), TMapGL::Width, TMapGL::Height);
  // A fill factor of 51 is 51 / 255, a fifth. Red over grey 100 then gives 100 * 0.8 + 255 * 0.2 =
  // 131 for red and 80 for green and blue. The border factor of 255 replaces the grey entirely.
  map.AddCustomBacklight(Highlight(map, {{1, kRed}, {2, kBlue}}, 255, 51));
  map.UpdateImage();
  ExpectHighlighted(picture, *areas, map.GetCustomBacklight(0), 28, 20);
  const std::vector<TRgba> frame = Frame();
  // The same read plainly: inside a fifth of red over grey, its outline and the line red or blue.
  EXPECT_TRUE(Near(At(frame, 6, 6), {131, 80, 80, 255}));
  EXPECT_TRUE(Near(At(frame, 2, 6), {255, 0, 0, 255}));
  // The block runs from 2 to 11 inclusive, so this is its last corner pixel and still belongs to
  // the outline.
  EXPECT_TRUE(Near(At(frame, 11, 11), {255, 0, 0, 255}));
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(Near(At(frame, 14, y), {0, 0, 255, 255})) << y;
  // Area 3 was given no colour in the highlight, so the picture's own grey 100 stays.
  EXPECT_TRUE(Near(At(frame, 20, 5), {100, 100, 100, 255}));
  // The textures have to go while the drawing context still exists, so the map is released before
  // it leaves scope.
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, ZoomedOutTheOutlineStaysOneScreenPixelWide) {
  const std::unique_ptr<TMapInfo> areas = BlockAndLine(60, 40, 10, 49, 10, 29, 5);
  TGlobalMapOpenGL map;
  map.Load(ColourPicture(60, 40, [](int, int) { return 0x646464u; }), areas.get(), TMapGL::Width, TMapGL::Height);
  map.AddCustomBacklight(Highlight(map, {{1, kRed}, {2, kBlue}}, 255, 51));
  map.SetScale(3);
  map.UpdateImage();
  const std::vector<TRgba> frame = Frame();
  const TRgba red{255, 0, 0, 255}, inside{131, 80, 80, 255}, blue{0, 0, 255, 255};

  // Across the block's middle row and column: one outline pixel at each end, filled between.
  const auto across = [&](bool ARow) {
    // The block's middle, about (30, 20) on the map, appears near (20, 13) at this step. Forty
    // pixels in either direction reach past both ends of the block.
    std::vector<TRgba> line;
    for (int i = 0; i < 40; ++i) line.push_back(ARow ? At(frame, i, 13) : At(frame, 20, i));
    std::vector<int> outline;
    for (int i = 0; i < 40; ++i)
      if (Near(line[static_cast<std::size_t>(i)], red)) outline.push_back(i);
    // Exactly two means that neither end has vanished or doubled where several map pixels share
    // one screen pixel. The check also guards the indexing of outline[0] and outline[1] below.
    ASSERT_EQ(outline.size(), 2u) << (ARow ? "row" : "column");
    for (int i = outline[0] + 1; i < outline[1]; ++i) EXPECT_TRUE(Near(line[static_cast<std::size_t>(i)], inside)) << i;
  };
  across(true);
  across(false);
  // The line's every shown pixel is outline, in every row of the map.
  for (int y = 0; y < map.ConvertToCurrentScale(40) - 1; ++y) {
    int shown = 0;
    for (int x = 0; x < 8; ++x) {
      const TRgba pixel = At(frame, x, y);
      // Only pixels clearly bluer than red count as the line; grey, black and red ones are passed
      // over. A half-mixed blue over grey, about (50, 50, 177), gets in here and then fails the
      // comparison with full blue.
      if (pixel[2] > pixel[0] + 20) {
        EXPECT_TRUE(Near(pixel, blue)) << x << "," << y;
        ++shown;
      }
    }
    // An area one map pixel wide can fall between the sampled points when zoomed out, so each
    // checked row must show it at least once.
    EXPECT_GE(shown, 1) << "row " << y;
  }
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, APaletteWithoutOpacityDrawsNothing) {
  const std::unique_ptr<TMapInfo> areas = BlockAndLine(24, 16, 2, 11, 2, 11, 14);
  TGlobalMapOpenGL map;
  map.Load(Noise(24, 16), areas.get(), TMapGL::Width, TMapGL::Height);
  map.UpdateImage();
  // This frame without any highlight is the reference; the second one must equal it in every
  // pixel, without tolerance.
  const std::vector<TRgba> plain = Frame();
  Clear();
  auto hidden = std::make_unique<TBacklightOpenGLBase>();
  // The colour is white with a zero opacity byte, for all 256 values a one-byte area can take.
  // Both factors below are at their full 255, so only the palette's own opacity can keep the
  // highlight invisible.
  hidden->Backlight().assign(256, 0x00FFFFFF);
  hidden->SetBorderAlpha(255);
  hidden->SetFillAlpha(255);
  map.AddCustomBacklight(std::move(hidden));
  map.UpdateImage();
  EXPECT_TRUE(Frame() == plain);
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, ZoomStepsScrollingAndTheViewsPlaceMoveTheMapAndIconsKeepTheirSize) {
  // 8 x 8 blocks of colours told apart by block.
  const auto block = [](int x, int y) { return static_cast<std::uint32_t>(((x / 8) * 20 + 10) << 16 | ((y / 8) * 30 + 5) << 8 | 128); };
  const std::unique_ptr<TMapInfo> areas = AreaMap(96, 64, 1, std::vector<std::uint32_t>(96 * 64, 1));
  TGlobalMapOpenGL map;
  map.Load(ColourPicture(96, 64, block), areas.get(), 48, 40);
  // Scrolling and the view's place act in opposite directions: a map point is shown at (point -
  // CurrX) * coefficient + 100 across and likewise with 50 down. The checks below invert this.
  map.DragTo(16, 8);
  map.SetOffset(100, 50);
  map.SetUniqueObject(40, 32, new TBilboardObject(new TFakePicture(6, 6, std::vector<std::uint8_t>(36 * 4, 255)), {}), "icon");
  for (const std::int32_t step : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    map.SetScale(step);
    Clear();
    map.UpdateImage();
    const std::vector<TRgba> frame = Frame();
    const double coefficient = static_cast<double>(map.ScaleCoefficient());
    // The icon is centred on its map point, hence the 3, half its size of 6. With the map scrolled
    // to (16, 8) at step 0 its corner is at 40 - 16 + 100 - 3 = 121 across and 32 - 8 + 50 - 3 =
    // 71 down. Only the point is scaled, never the 6 x 6 size.
    const TRect icon = Bounds(map.ConvertToCurrentScale(40 - map.CurrX()) + 100 - 3,
                              map.ConvertToCurrentScale(32 - map.CurrY()) + 50 - 3, 6, 6);
    int checked = 0;
    for (int sy = 0; sy < 140; ++sy)
      for (int sx = 0; sx < 220; ++sx) {
        const TRgba pixel = At(frame, sx, sy);
        if (icon.Contains({sx, sy})) {
          ASSERT_EQ(pixel, (TRgba{255, 255, 255, 255})) << sx << "," << sy;
          continue;
        }
        // The map pixel under the screen pixel's centre.
        const double mx = (sx + 0.5 - 100) / coefficient + map.CurrX();
        const double my = (sy + 0.5 - 50) / coefficient + map.CurrY();
        // Black is demanded only from one map pixel outside the edge, and colours only one pixel
        // inside each block. In the strips between, rounding may decide for either side, so they
        // are not judged.
        if (mx < -1 || my < -1 || mx > 97 || my > 65) {
          ASSERT_EQ(pixel, kBlack) << sx << "," << sy;
        } else if (mx > 0 && my > 0 && mx < 96 && my < 64 && std::fmod(mx, 8.0) >= 1 && std::fmod(mx, 8.0) <= 7 &&
                   std::fmod(my, 8.0) >= 1 && std::fmod(my, 8.0) <= 7) {
          const std::uint32_t colour = block(static_cast<int>(mx), static_cast<int>(my));
          ASSERT_EQ(pixel, (TRgba{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                  static_cast<std::uint8_t>(colour), 255}))
              << sx << "," << sy;
          ++checked;
        }
      }
    // This keeps the loop from passing because it skipped everything. At step 0 six of every eight
    // pixels count in each direction, 72 x 48 in all, less those under the icon.
    EXPECT_GT(checked, 500);
    // Just outside the icon the map shows again.
    EXPECT_NE(At(frame, icon.Right, icon.Top + 2), (TRgba{255, 255, 255, 255}));
  }
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, TilesMeetWithoutSeamsInThePictureAndInTheOutlines) {
  // The limit has to be lowered before Load, so that this small map is cut into several tiles: 40
  // x 30 needs three columns and two rows of at most 16.
  Max3dTextureSize = 16;
  const int width = 40, height = 30;
  std::vector<std::uint32_t> values;
  // The areas are 7 x 9 pixels, 24 in all, a size that does not fit the tile limit of 16. Areas
  // therefore run across tile seams, where a false outline would show.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) values.push_back(static_cast<std::uint32_t>(1 + x / 7 + 6 * (y / 9)));
  const std::unique_ptr<TMapInfo> areas = AreaMap(width, height, 1, values);
  const TPicture picture = Noise(width, height);
  TGlobalMapOpenGL map;
  map.Load(picture, areas.get(), TMapGL::Width, TMapGL::Height);
  ASSERT_EQ(map.Batches().size(), 6u) << "three columns and two rows of tiles";
  auto highlight = std::make_unique<TBacklightOpenGLBase>();
  // The largest colour made below is 24 * 0x0A1B2C = 0xF28C20, which still fits 24 bits, so the
  // mask cuts nothing and all 24 colours differ.
  highlight->Backlight() = map.GetAreasColor();
  // Every area in its own colour; the map's edges outline none.
  for (std::uint32_t area = 1; area <= 24; ++area)
    highlight->Backlight()[area] = static_cast<TColor>(0xFF000000u | (area * 0x0A1B2Cu & 0xFFFFFFu));
  highlight->SetBorderAlpha(255);
  highlight->SetFillAlpha(128);
  map.UpdateImage();
  const std::vector<TRgba> plain = Frame();
  // At full size one map pixel is one screen pixel, so the noise must come back exactly; a shifted
  // or blended column at a seam would differ from its neighbours.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(At(plain, x, y), PixelOf(picture, x, y)) << x << "," << y;
  EXPECT_EQ(At(plain, width, 3), kBlack) << "the map ends at the picture's edge";
  EXPECT_EQ(At(plain, 3, height), kBlack);

  map.AddCustomBacklight(std::move(highlight));
  Clear();
  map.UpdateImage();
  // Two more columns and rows than the map has are compared, and they must stay black.
  ExpectHighlighted(picture, *areas, map.GetCustomBacklight(0), width + 2, height + 2);
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, TwoByteAreasLookTheirColoursUpInATwoDimensionalPalette) {
  // Area 300 left, 44 right, a column of area 513 between them (no colour) in the top rows.
  // A version-1 file must use every number up to its highest: the rows below count them.
  const int width = 20, height = 36;
  std::vector<std::uint32_t> values;
  // 300 is 256 + 44, so areas 300 and 44 share their low byte and differ only in the high one. A
  // lookup that ignored the high byte would give both the same colour.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < width; ++x) values.push_back(x == 9 ? 513 : x < 9 ? 300 : 44);
  for (std::uint32_t area = 1; area <= 513; ++area) values.push_back(area);
  // The ten rows give 200 values and the list of all areas 513 more, 713 together. The last 7 of
  // the 20 x 36 = 720 places are filled with area 1.
  values.resize(static_cast<std::size_t>(width * height), 1);
  const std::unique_ptr<TMapInfo> areas = AreaMap(width, height, 2, values);
  const TPicture picture = ColourPicture(width, height, [](int, int) { return 0x646464u; });
  TGlobalMapOpenGL map;
  map.Load(picture, areas.get(), TMapGL::Width, TMapGL::Height);
  map.AddCustomBacklight(Highlight(map, {{300, kRed}, {44, kBlue}}, 255, 51));
  map.UpdateImage();
  ExpectHighlighted(picture, *areas, map.GetCustomBacklight(0), width, height);
  const std::vector<TRgba> frame = Frame();
  EXPECT_TRUE(Near(At(frame, 4, 4), {131, 80, 80, 255})) << "area 300 inside";
  EXPECT_TRUE(Near(At(frame, 15, 4), {80, 80, 131, 255})) << "area 44 inside";
  EXPECT_TRUE(Near(At(frame, 9, 4), {100, 100, 100, 255})) << "area 513 has no colour";
  EXPECT_TRUE(Near(At(frame, 8, 4), {255, 0, 0, 255})) << "area 300's outline";
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, AMapOfFourByteAreasRaisesAtItsFirstFrameAndIsDrawnWithoutHighlightsAfter) {
  const std::unique_ptr<TMapInfo> areas = AreaMap(4, 2, 4, {1, 1, 1, 1, 1, 1, 1, 1});
  TGlobalMapOpenGL map;
  map.Load(ColourPicture(4, 2, [](int, int) { return 0x336699u; }), areas.get(), TMapGL::Width, TMapGL::Height);
  map.AddCustomBacklight(std::make_unique<TBacklightOpenGLBase>());
  try {
    map.UpdateImage();
    // Reached only if the frame did not raise; without it the test would pass silently.
    ADD_FAILURE() << "expected ENotSupportedException";
  } catch (const ENotSupportedException& e) {
    EXPECT_EQ(e.Message(), "Такие большие карты не поддерживаются: 4");
  }
  Clear();
  // The same call that raised must now return normally, so the failure may not leave the map in a
  // state that raises at every frame.
  map.UpdateImage();
  EXPECT_EQ(At(Frame(), 3, 1), (TRgba{0x33, 0x66, 0x99, 255}));
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, TheMouseHighlightIsLaidOverTheCustomOnesInThatOrder) {
  const std::unique_ptr<TMapInfo> areas = BlockAndLine(24, 16, 2, 11, 2, 11, 14);
  TGlobalMapOpenGL map;
  map.Load(ColourPicture(24, 16, [](int, int) { return 0x646464u; }), areas.get(), TMapGL::Width, TMapGL::Height);
  // The mouse highlight is set before the custom one and still has to end on top, so the order of
  // these calls does not decide. Point (5, 5) lies in the block, whose whole area is then
  // highlighted, including the pixel checked below.
  map.SetBacklight({5, 5}, kRed);
  map.AutoBacklight()->SetFillAlpha(128);
  map.AddCustomBacklight(Highlight(map, {{1, kGreen}}, 255, 128));
  map.UpdateImage();
  // Grey, green over it by half, red over that by half.
  const TRgba expected = Over(Over({100, 100, 100, 255}, kGreen, 128.0f / 255), kRed, 128.0f / 255);
  // Green over grey gives about (50, 178, 50), and red over that about (153, 89, 25). In the wrong
  // order red and green would change places, far beyond the tolerance of 2 left for rounding
  // twice.
  EXPECT_TRUE(Near(At(Frame(), 6, 6), expected, 2));
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, IconsAndEffectsStandWhereTheirMapPointsAre) {
  const std::unique_ptr<TMapInfo> areas = AreaMap(400, 300, 1, std::vector<std::uint32_t>(400 * 300, 1));
  TGlobalMapOpenGL map;
  map.Load(ColourPicture(400, 300, [](int, int) { return 0u; }), areas.get(), TMapGL::Width, TMapGL::Height);
  const std::vector<std::uint8_t> white(32 * 32 * 4, 255);
  map.SetUniqueObject(100, 100, new TBilboardObject(new TFakePicture(32, 32, white), {}), "icon");
  // The bounds of what is not black, in the top-left 300 x 300 pixels.
  const auto shown = [&] {
    const std::vector<TRgba> frame = Frame();
    // The bounds start inverted, so the first lit pixel sets all four sides; if nothing is lit
    // they stay so and match no expected rectangle. Right and Bottom lie one past the last lit
    // pixel.
    TRect bounds(1000, 1000, -1, -1);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x)
        if (At(frame, x, y) != kBlack) {
          bounds.Left = std::min(bounds.Left, x);
          bounds.Top = std::min(bounds.Top, y);
          bounds.Right = std::max(bounds.Right, x + 1);
          bounds.Bottom = std::max(bounds.Bottom, y + 1);
        }
    return bounds;
  };
  map.UpdateImage();
  EXPECT_EQ(shown(), Bounds(84, 84, 32, 32)) << "step 0";
  // The coefficient of this step is about 0.875: point 100 moves to 88, and the icon of 32 centred
  // there starts at 88 - 16 = 72.
  map.SetScale(1);
  Clear();
  map.UpdateImage();
  EXPECT_EQ(shown(), Bounds(72, 72, 32, 32)) << "step 1, the icon keeps its size";
  // The icon has to go first, or its white pixels would widen the bounds measured for the effect.
  map.DeleteUniqueObject("icon");

  // A picture 40 x 20 standing on (150, 150), upright, turned, or scaled with the map.
  auto* effect = new TAnimatedObject(0, 1000);
  effect->Bilboard.UpdateValue(new TBilboardObject(new TFakePicture(40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255)), {}),
                               nullptr);
  // With both ends equal the effect stands still whatever the time, but ProcessOffset is still
  // needed to compute its Position.
  effect->FromPosition = effect->MoveToPosition = {150, 150};
  effect->ProcessOffset(500);
  // Upright, the point is the middle of the bottom edge: 150 - 20 to 150 + 20 across, and 20 up.
  // Turned to the left, that edge becomes the right one, so width and height change places. Scaled
  // by about 0.875, point 150 becomes 131, and 40 x 20 becomes 35 x 18.
  const struct {
    const char* Name;
    std::int32_t Scale, Angle;
    bool Scaled;
    TRect Bounds;
  } cases[] = {
      {"upright", 0, 90, false, TRect(130, 130, 170, 150)},
      {"turned to the left", 0, 180, false, TRect(130, 130, 150, 170)},
      {"not turned, the top-left corner", 0, 0, false, Bounds(150, 150, 40, 20)},
      {"scaled with the map", 1, 0, true, Bounds(131, 131, 35, 18)},
  };
  for (const auto& c : cases) {
    map.SetScale(c.Scale);
    effect->Angle = c.Angle;
    effect->Scaled = c.Scaled;
    Clear();
    map.UpdateImage();
    // The effect was not added to the map, so it is drawn by this call alone, after the map's
    // picture, which would otherwise cover it.
    effect->Render(map, TRect());
    EXPECT_EQ(shown(), c.Bounds) << c.Name;
  }
  effect->Release(nullptr);
  map.FreeContext(nullptr);
}

TEST_F(MapDrawTest, TexturesAreDeletedAtTheNextFrameNeverWhileOneMayDrawThem) {
  // OpenGL reports a name as a texture only once it has been bound, and no longer after its
  // deletion, so this tells whether the texture really exists.
  const auto isTexture = [](std::uint32_t AName) { return GL.glIsTexture(AName) == GL_TRUE; };
  const std::unique_ptr<TMapInfo> first = DrawnAreas({"1122", "1122"});
  const std::unique_ptr<TMapInfo> second = DrawnAreas({"1", "1"});
  TGlobalMapOpenGL map;
  map.Load(ColourPicture(4, 2, [](int, int) { return 0x808080u; }), first.get(), 100, 100);
  map.AddCustomBacklight(Highlight(map, {{1, kRed}}, 255, 255));
  map.UpdateImage();
  std::vector<std::uint32_t> old = map.Textures();
  old.insert(old.end(), map.BacklightTextures().begin(), map.BacklightTextures().end());
  // The name is copied now, because the highlight that holds it is removed below while its texture
  // must still be found.
  const std::uint32_t palette = static_cast<const TBacklightOpenGLBase*>(map.GetCustomBacklight(0))->Texture().Texture;
  // One texture holds the picture's single tile and one its areas; the palette is followed
  // separately.
  ASSERT_EQ(old.size(), 2u);
  for (const std::uint32_t name : old) EXPECT_TRUE(isTexture(name));
  EXPECT_TRUE(isTexture(palette));

  map.DeleteCustomBacklight(0);
  EXPECT_TRUE(isTexture(palette)) << "the frame in progress may still draw it";
  // The start of the next frame is the point at which nothing can still be drawing the removed
  // palette, so it is deleted here.
  map.UpdateImage();
  EXPECT_FALSE(isTexture(palette));

  map.Load(ColourPicture(1, 2, [](int, int) { return 0x808080u; }), second.get(), 100, 100);
  for (const std::uint32_t name : old) EXPECT_TRUE(isTexture(name)) << "kept until the next frame";
  map.UpdateImage();
  const std::set<std::uint32_t> current = [&] {
    std::set<std::uint32_t> names(map.Textures().begin(), map.Textures().end());
    names.insert(map.BacklightTextures().begin(), map.BacklightTextures().end());
    return names;
  }();
  ASSERT_EQ(current.size(), 2u);
  // OpenGL may hand a deleted name out again, so an old name that still exists is accepted if it
  // now belongs to the new map.
  for (const std::uint32_t name : old)
    EXPECT_TRUE(!isTexture(name) || current.count(name)) << "gone, unless the new map took the name over";
  for (const std::uint32_t name : current) EXPECT_TRUE(isTexture(name));

  // Releasing the context deletes at once; the map then draws nothing until it is taken again.
  map.FreeContext(nullptr);
  for (const std::uint32_t name : current) EXPECT_FALSE(isTexture(name));
  Clear();
  map.UpdateImage();
  EXPECT_TRUE(map.Textures().empty());
  EXPECT_EQ(At(Frame(), 0, 0), kBlack);
}

TEST_F(MapDrawTest, AMapTakenOnAWorkerIsDrawnWholeOrNotAtAll) {
  // One tile before, six after: a frame that saw half of the new map would mix their tiles.
  Max3dTextureSize = 16;
  const std::unique_ptr<TMapInfo> before = AreaMap(10, 10, 1, std::vector<std::uint32_t>(100, 1));
  const std::unique_ptr<TMapInfo> after = AreaMap(40, 30, 1, std::vector<std::uint32_t>(1200, 1));
  const TPicture red = ColourPicture(10, 10, [](int, int) { return 0xFF0000u; });
  const TPicture blue = ColourPicture(40, 30, [](int, int) { return 0x0000FFu; });
  TGlobalMapOpenGL map;
  map.Load(red, before.get(), TMapGL::Width, TMapGL::Height);
  map.UpdateImage();
  std::atomic<bool> loaded{false};
  // The drawing context is current on the test's thread, not on the worker, so the new map's
  // textures have to be made by a later UpdateImage here.
  std::thread worker([&] {
    map.Load(blue, after.get(), TMapGL::Width, TMapGL::Height);
    loaded = true;
  });
  int frames = 0;
  for (bool last = false; !last; ++frames) {
    // The flag is read before drawing, not after. If it is already set, Load has returned before
    // this frame starts, so the last frame must show the new map; read afterwards, it could be set
    // during a frame that still drew the old one.
    last = loaded;
    Clear();
    map.UpdateImage();
    TRgba corner{}, far{};
    // glReadPixels counts rows from the bottom, so row 5 from the top is Height - 1 - 5. Point (5,
    // 5) lies in both maps and (35, 25) only in the new one, so a blue corner with a black far
    // point would betray a half-taken map.
    GL.glReadPixels(5, TMapGL::Height - 1 - 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner.data());
    GL.glReadPixels(35, TMapGL::Height - 1 - 25, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, far.data());
    const bool old = corner == TRgba{255, 0, 0, 255} && far == kBlack;
    const bool whole = corner == TRgba{0, 0, 255, 255} && far == TRgba{0, 0, 255, 255};
    ASSERT_TRUE(old || whole) << "frame " << frames;
    if (last) {
      EXPECT_TRUE(whole) << "the new map after the worker is done";
    }
  }
  // The worker uses the map, the picture and the flag by reference, so it must have ended before
  // they are released.
  worker.join();
  map.FreeContext(nullptr);
}

}  // namespace
