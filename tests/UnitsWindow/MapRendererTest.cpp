// The renderer's bookkeeping, without drawing (taking a map makes no GL call): the list of
// highlights with the automatic one last, the highlight that follows the mouse, keyed objects,
// what a new map releases and when, and outlines in view pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "OpenGLTools/Drawables.h"
#include "UnitsWindow/MapRenderer.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/UnitsWindow/MapFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// A custom highlight that tells when it is freed.
class TWatchedHighlight : public TBacklightOpenGLBase {
public:
  explicit TWatchedHighlight(int& AFreed) : FFreed(AFreed) {}
  ~TWatchedHighlight() override { ++FFreed; }

private:
  // Held by reference, so the counter must outlive the highlight. FMap lives longer than a test's
  // local counter, so a test has to release or take out its watched highlights before its body
  // ends.
  int& FFreed;
};

// The world screen's kind of automatic highlight: the zone's neighbours in another colour.
class TNeighbourHighlight : public TBacklightOpenGLAuto {
public:
  // Only the first number can be a real neighbour. With 256 palette entries, -5 and 70000 lie
  // below and above the range, so building the palette has to skip them instead of writing there.
  std::vector<std::int32_t> GetExtendedArea(const TGlobalMapBase& Map) override { return {Area() + 1, -5, 70000}; }
};

class MapRendererTest : public testing::Test {
protected:
  void SetUp() override {
    FSavedTileSize = Max3dTextureSize;
    // A fixed tile size, so that the cut of the map does not depend on an earlier test or on a
    // driver's limit.
    Max3dTextureSize = 2048;
    // Areas 1 | 2 | 3 side by side, area 0 in the bottom row.
    FAreas = DrawnAreas({"111222333", "111222333", "111222333", "........."});
    FMap.Load(ColourPicture(9, 4, [](int, int) { return 0x808080u; }), FAreas.get(), 100, 100);
  }
  void TearDown() override { Max3dTextureSize = FSavedTileSize; }

  // Declared before FMap and therefore destroyed after it: the map is given a bare pointer to this
  // bitmap and hands the same pointer back from Map().
  std::unique_ptr<TMapInfo> FAreas;
  TGlobalMapOpenGL FMap;

private:
  std::int32_t FSavedTileSize = 0;
};

TEST_F(MapRendererTest, TheMouseHighlightFollowsTheZoneUnderIt) {
  FMap.SetBacklight({1, 1}, 0xFF0000FF);
  TBacklightOpenGLAuto* first = FMap.AutoBacklight();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Area(), 1);
  // One-byte areas give 256 entries. Only the entry of area 1 is coloured; the others stay 0,
  // which is fully transparent.
  ASSERT_EQ(first->Backlight().size(), 256u);
  EXPECT_EQ(first->Backlight()[1], static_cast<TColor>(0xFF0000FF));
  EXPECT_EQ(first->Backlight()[2], 0);

  // Pixel (2, 2) still lies in area 1, so the object is kept although the colour passed is another
  // one.
  FMap.SetBacklight({2, 2}, 0xFF00FF00);
  EXPECT_EQ(FMap.AutoBacklight(), first) << "the same zone keeps its highlight";
  EXPECT_EQ(FMap.PendingFreeContextCount(), 1u) << "only the old map's tiles wait";

  // Column 4 of "111222333" is area 2, so a new highlight replaces the first, which joins the
  // release list as its second entry.
  FMap.SetBacklight({4, 0}, 0xFF00FF00);
  ASSERT_NE(FMap.AutoBacklight(), nullptr);
  EXPECT_EQ(FMap.AutoBacklight()->Area(), 2);
  EXPECT_EQ(FMap.PendingFreeContextCount(), 2u) << "the replaced highlight is released at the next frame";

  // The bottom row is area 0, which counts as no zone. The next call asks for column 40 of a map
  // only 9 wide.
  FMap.SetBacklight({4, 3}, 0xFF00FF00);
  EXPECT_EQ(FMap.AutoBacklight(), nullptr) << "no zone, no highlight";
  FMap.SetBacklight({40, 3}, 0xFF00FF00);
  EXPECT_EQ(FMap.AutoBacklight(), nullptr) << "outside the map";
}

TEST_F(MapRendererTest, CustomHighlightsStayBeforeTheAutomaticOne) {
  int freed = 0;
  EXPECT_EQ(FMap.AddCustomBacklight(std::make_unique<TWatchedHighlight>(freed)), 0);
  FMap.SetBacklight({1, 1}, 0xFF0000FF);
  EXPECT_EQ(FMap.GetCustomBacklightCount(), 1);
  // The new highlight gets index 1, where the automatic one stood, and pushes that to index 2.
  // This is why index 2 is refused as a custom index below.
  EXPECT_EQ(FMap.AddCustomBacklight(std::make_unique<TWatchedHighlight>(freed)), 1);
  EXPECT_EQ(FMap.GetCustomBacklightCount(), 2);
  ASSERT_NE(FMap.AutoBacklight(), nullptr) << "still last";
  EXPECT_EQ(FMap.AutoBacklight()->Area(), 1);

  // Bad indexes are no errors.
  EXPECT_EQ(FMap.GetCustomBacklight(2), nullptr) << "the automatic one is no custom highlight";
  EXPECT_EQ(FMap.GetCustomBacklight(-1), nullptr);
  EXPECT_EQ(FMap.ExtractCustomBacklight(5), nullptr);
  FMap.DeleteCustomBacklight(7);
  // The pointer is passed by reference, so a refusal can leave it filled and the same highlight
  // can be offered again for index 0.
  std::unique_ptr<TBacklightBase> kept = std::make_unique<TWatchedHighlight>(freed);
  EXPECT_FALSE(FMap.SetCustomBacklight(2, kept));
  EXPECT_NE(kept, nullptr) << "a refused highlight stays with the caller";

  // Replacing frees the old one at the next frame.
  TBacklightBase* replacement = kept.get();
  EXPECT_TRUE(FMap.SetCustomBacklight(0, kept));
  EXPECT_EQ(FMap.GetCustomBacklight(0), replacement);
  // The replaced highlight only waits at this point; FreeContextList is what destroys it and
  // raises the counter.
  EXPECT_EQ(freed, 0);
  FMap.FreeContextList();
  EXPECT_EQ(freed, 1);

  // Extracting hands the highlight to the test without freeing it, so the count of 2 further down
  // comes from the deleted highlight alone.
  std::unique_ptr<TBacklightBase> taken = FMap.ExtractCustomBacklight(0);
  EXPECT_EQ(taken.get(), replacement);
  EXPECT_EQ(FMap.GetCustomBacklightCount(), 1);
  ASSERT_NE(FMap.AutoBacklight(), nullptr) << "found again after the list shrank";
  // The remaining custom highlight moved down from index 1 to 0 when the first was taken out.
  FMap.DeleteCustomBacklight(0);
  EXPECT_EQ(FMap.GetCustomBacklightCount(), 0);
  FMap.FreeContextList();
  EXPECT_EQ(freed, 2);
  FMap.StopBacklight();
  EXPECT_EQ(FMap.GetCustomBacklightCount(), 0) << "only the automatic one was left";
}

TEST_F(MapRendererTest, AnAutomaticHighlightOfTheWorldScreensKindColoursItsExtraAreas) {
  // Set before the first SetBacklight, as the generator only matters when an automatic highlight
  // is created.
  FMap.SetBacklightGenerator([] { return std::make_unique<TNeighbourHighlight>(); });
  FMap.SetBacklight({0, 0}, 0xFF0000FF);
  ASSERT_NE(dynamic_cast<TNeighbourHighlight*>(FMap.AutoBacklight()), nullptr);
  // The default extra colour is transparent; a new one applies at the next build.
  EXPECT_EQ(FMap.AutoBacklight()->Backlight()[2], 0);
  FMap.AutoBacklight()->SetExtendedColor(0x7F00FF00);
  FMap.AutoBacklight()->BuildArea(FMap, 1, 0xFF0000FF);
  const std::vector<TColor>& palette = FMap.AutoBacklight()->Backlight();
  EXPECT_EQ(palette[1], static_cast<TColor>(0xFF0000FF));
  EXPECT_EQ(palette[2], 0x7F00FF00) << "the neighbour";
  EXPECT_EQ(palette.size(), 256u) << "numbers outside the palette are left out";
}

TEST_F(MapRendererTest, KeyedObjectsAreOnePerKeyWithoutRegardToCase) {
  // The count is compared with its value at the start, not with zero, so pictures alive elsewhere
  // do not disturb the test.
  const int live = TFakePicture::Live;
  TRef<TBilboardObject> first = MakeRef<TBilboardObject>(new TFakePicture(4, 4), TTexturingOptions{});
  TRef<TBilboardObject> second = MakeRef<TBilboardObject>(new TFakePicture(6, 2), TTexturingOptions{});
  FMap.SetUniqueObject(10, 20, first.Get(), "Zone-1");
  // The key differs from the first only in case, so this call replaces the object instead of
  // adding a second one.
  FMap.SetUniqueObject(30, 40, second.Get(), "ZONE-1");
  TUniqueObjectOpenGL* object = FMap.FindUniqueObject("zone-1");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->X(), 30);
  EXPECT_EQ(object->Y(), 40);
  EXPECT_EQ(object->Picture(), second.Get());
  EXPECT_EQ(object->Width(), 6);
  // The one reference left is the test's own; the second picture has two, the test's and the
  // map's.
  EXPECT_EQ(first->RefCount(), 1) << "the old picture was let go";
  EXPECT_EQ(second->RefCount(), 2);

  FMap.DeleteUniqueObject("zone-1");
  EXPECT_EQ(FMap.FindUniqueObject("Zone-1"), nullptr);
  EXPECT_EQ(second->RefCount(), 1) << "freed at once";
  first = {};
  second = {};
  EXPECT_EQ(TFakePicture::Live, live);
}

TEST_F(MapRendererTest, ANewMapReleasesTheOldOnesHighlightsAndObjectsAtTheNextFrame) {
  int freed = 0;
  FMap.AddCustomBacklight(std::make_unique<TWatchedHighlight>(freed));
  FMap.SetBacklight({1, 1}, 0xFF0000FF);
  TRef<TBilboardObject> icon = MakeRef<TBilboardObject>(new TFakePicture(4, 4), TTexturingOptions{});
  FMap.SetUniqueObject(1, 1, icon.Get(), "icon");
  // Must leave the highlight and the icon alone, since the current map still uses them. Only what
  // the next Load replaces may be released.
  FMap.FreeContextList();

  // A picture twice the bitmap's size: the map takes the bitmap's size.
  const std::unique_ptr<TMapInfo> areas = DrawnAreas({"1122", "1122"});
  FMap.Load(ColourPicture(8, 4, [](int, int) { return 0x102030u; }), areas.get(), 3, 2);
  EXPECT_EQ(FMap.Width(), 4);
  EXPECT_EQ(FMap.Height(), 2);
  EXPECT_EQ(FMap.Map(), areas.get());
  ASSERT_EQ(FMap.Batches().size(), 1u);
  // The texture holds 4 pixels across, not the picture's 8, so the picture was scaled before it
  // was cut into tiles.
  EXPECT_EQ(FMap.Batches()[0].RealTexWidth, 4);
  EXPECT_EQ(FMap.GetCustomBacklightCount(), 0);
  EXPECT_EQ(FMap.AutoBacklight(), nullptr);
  EXPECT_EQ(FMap.FindUniqueObject("icon"), nullptr);
  EXPECT_EQ(freed, 0) << "held until the next frame";
  // One reference is the test's, the other belongs to the old map's object, which is still waiting
  // for release.
  EXPECT_EQ(icon->RefCount(), 2);
  FMap.FreeContextList();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(icon->RefCount(), 1);
  EXPECT_EQ(FMap.GetAreaAt({3, 1}), 2);
}

TEST_F(MapRendererTest, EachPixelWidthHasItsPalette) {
  // One entry for each value a pixel can hold: 2^8 = 256 and 2^16 = 65536. Four-byte areas get no
  // palette at all.
  const struct {
    int Bytes;
    std::size_t Entries;
  } cases[] = {{1, 256}, {2, 65536}, {4, 0}};
  for (const auto& c : cases) {
    const std::unique_ptr<TMapInfo> areas = AreaMap(2, 1, c.Bytes, {1, 1});
    TGlobalMapOpenGL map;
    map.Load(ColourPicture(2, 1, [](int, int) { return 0u; }), areas.get(), 2, 1);
    EXPECT_EQ(map.GetAreasColor().size(), c.Entries) << c.Bytes;
  }
  // Never built for a map, so it has no size to report and asking raises, while both opacity
  // factors already have their defaults, about 0.53 for the border and 0.13 for the fill.
  TBacklightOpenGLBase highlight;
  EXPECT_RAISES_MSG(highlight.GetHeight(), ENotImplemented, "TBacklightOpenGLBase.GetHeight");
  EXPECT_RAISES_MSG(highlight.GetWidth(), ENotImplemented, "TBacklightOpenGLBase.GetWidth");
  EXPECT_FLOAT_EQ(highlight.BorderAlpha(), 136.0f / 255.0f);
  EXPECT_FLOAT_EQ(highlight.FillAlpha(), 34.0f / 255.0f);
}

TEST_F(MapRendererTest, OutlinesAreReportedInViewPixels) {
  FMap.SetScale(1);
  std::vector<TPoint> points;
  FMap.PathArea(4, 1, false, [&](std::int32_t X, std::int32_t Y, TDirection) {
    points.push_back({X, Y});
    return true;
  });
  // Area 2 spans x 3..5 and y 0..2; its outside pixels converted at 0.875.
  ASSERT_FALSE(points.empty());
  // The outline runs through the pixels just outside the area: column 2 on its left, column 6 on
  // its right, and columns 3 to 5 above and below.
  for (const TPoint& p : points) {
    EXPECT_TRUE(p.X == FMap.ConvertToCurrentScale(2) || p.X == FMap.ConvertToCurrentScale(6) ||
                (p.X >= FMap.ConvertToCurrentScale(3) && p.X <= FMap.ConvertToCurrentScale(5)))
        << p.X;
    // Only the lower side is limited. The area begins in row 0, so outline pixels above it would
    // have a negative y.
    EXPECT_LE(p.Y, FMap.ConvertToCurrentScale(3));
  }
  EXPECT_NE(std::find(points.begin(), points.end(), TPoint{FMap.ConvertToCurrentScale(6), 1}), points.end())
      << "the pixel right of the area";
  std::vector<TPoint> fromCentre;
  FMap.PathArea(2, false, [&](std::int32_t X, std::int32_t Y, TDirection) {
    fromCentre.push_back({X, Y});
    return true;
  });
  // Comparing the vectors checks the order of the points as well. Pixel (4, 1) is the middle of
  // area 2, the start this overload finds from the area number alone.
  EXPECT_EQ(fromCentre, points) << "the same outline, started at the area's centre";
}

}  // namespace
