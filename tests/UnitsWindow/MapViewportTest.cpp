// The map's viewport without a renderer: zoom factors, the shown part kept inside the map,
// zooming about the view's middle, drag steps, and the conversions' rounding and range.

#include <gtest/gtest.h>

#include <limits>

#include "UnitsWindow/MapViewport.h"
#include "core/SysUtils.h"

namespace {

// A viewport over a map of the given size that counts its redraws.
class TCountingViewport : public TScrollGraphic {
public:
  // A width and height of 0 stand for a viewport that has no map yet.
  TCountingViewport(std::int32_t AWidth, std::int32_t AHeight, std::int32_t AOutWidth, std::int32_t AOutHeight) {
    SetMapSize(AWidth, AHeight);
    SetOutWidth(AOutWidth);
    SetOutHeight(AOutHeight);
  }
  // Takes the place of drawing, so a test can read how often the viewport asked for a redraw.
  void UpdateImage() override { ++Updates; }
  int Updates = 0;
};

TEST(MapViewportTest, EachZoomStepShowsSevenEighthsOfTheOneBefore) {
  const struct {
    std::int32_t Step;
    // Powers of 7/8 are exact in binary, so they compare without a tolerance: 0.875 cubed is
    // 0.669921875. A negative step shows full size, yet Scale() still returns the step that was
    // set.
    long double Coefficient;
  } cases[] = {{0, 1.0L}, {1, 0.875L}, {2, 0.765625L}, {3, 0.669921875L}, {-2, 1.0L}};
  for (const auto& c : cases) {
    TCountingViewport view(0, 0, 800, 600);
    view.SetScale(c.Step);
    EXPECT_EQ(view.ScaleCoefficient(), c.Coefficient) << c.Step;
    EXPECT_EQ(view.Scale(), c.Step);
  }
}

TEST(MapViewportTest, TheShownPartStaysInsideTheMapAtEveryStep) {
  const struct {
    const char* Name;
    std::int32_t MapWidth, OutWidth, Step;
    // The map's width less the map pixels in view, never below 0. At step 3, 800 / 0.669921875 is
    // 1194.17, rounded to 1194, and 2000 - 1194 = 806. At step 1 a 700 pixel map is narrower than
    // the 914 in view, so it stays at 0.
    std::int32_t Right;  // the largest left edge
  } cases[] = {
      {"full size", 2000, 800, 0, 1200},
      {"step 3 shows 1194 map pixels", 2000, 800, 3, 806},
      {"a view wider than the map", 500, 800, 0, 0},
      {"a view wider than the map zoomed out", 700, 800, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCountingViewport view(c.MapWidth, 100, c.OutWidth, 100);
    view.SetScale(c.Step);
    // Far beyond either edge, so the position read back is the limit itself.
    view.DragTo(100000, 0);
    EXPECT_EQ(view.CurrX(), c.Right);
    view.DragTo(-100000, 0);
    EXPECT_EQ(view.CurrX(), 0);
  }
  TCountingViewport view(2000, 100, 800, 100);
  view.SetScale(3);
  EXPECT_EQ(view.ConvertToDefaultScale(800), 1194);
}

TEST(MapViewportTest, ZoomingKeepsTheMapPixelInTheViewsMiddle) {
  TCountingViewport view(2000, 2000, 800, 600);
  view.DragTo(500, 700);
  view.SetScale(1);
  // Half a view of 400 is 457 map pixels at 0.875: 500 + 400 - 457.
  EXPECT_EQ(view.CurrX(), 443);
  EXPECT_EQ(view.CurrY(), 700 + 300 - 343);
  // Back to full size the middle returns.
  view.SetScale(0);
  // The way back uses the same rounded half views, so nothing drifts: 443 + 457 - 400 = 500.
  EXPECT_EQ(view.CurrX(), 500);
  EXPECT_EQ(view.CurrY(), 700);
}

TEST(MapViewportTest, WithoutAMapZoomingChangesOnlyTheFactor) {
  TCountingViewport view(0, 0, 800, 600);
  view.StartDrag(10, 10);
  view.SetScale(2);
  EXPECT_EQ(view.CurrX(), 0);
  EXPECT_EQ(view.CurrY(), 0);
  EXPECT_FALSE(view.UseDrag()) << "a zoom ends a drag";
}

TEST(MapViewportTest, ADragStepMovesTheMapOnceAndRedrawsOnlyWhenItMoved) {
  TCountingViewport view(2000, 2000, 800, 600);
  view.AutoDrag(100, 100, true);
  EXPECT_EQ(view.Updates, 0) << "no drag started";
  view.StartDrag(300, 300);
  // The map follows the pointer, so the shown part moves the other way: 300 - 250 = 50 and 300 -
  // 280 = 20.
  view.AutoDrag(250, 280, true);
  EXPECT_TRUE(view.IsDrag());
  EXPECT_EQ(view.Updates, 1);
  EXPECT_EQ(view.CurrX(), 50);
  EXPECT_EQ(view.CurrY(), 20);
  // The pointer has not moved since the last call, so the step is zero: no drag is reported and
  // the position is not advanced again.
  view.AutoDrag(250, 280, true);
  EXPECT_FALSE(view.IsDrag());
  EXPECT_EQ(view.Updates, 1);
  EXPECT_EQ(view.CurrX(), 50);
  view.AutoDrag(240, 280, false);
  EXPECT_TRUE(view.IsDrag());
  EXPECT_EQ(view.Updates, 1) << "no redraw asked";
  EXPECT_EQ(view.CurrX(), 60);
  view.StopDrag();
  EXPECT_FALSE(view.UseDrag());
  EXPECT_FALSE(view.IsDrag());
}

TEST(MapViewportTest, DragStepsAreMapPixelsAtTheCurrentZoom) {
  TCountingViewport view(4000, 4000, 800, 600);
  view.SetScale(3);
  view.StartDrag(500, 500);
  // Zooming at the corner would put the left edge at 400 - 597, which is held at 0, so the 299 is
  // the drag step alone.
  view.AutoDrag(300, 500, false);
  EXPECT_EQ(view.CurrX(), 299);  // 200 view pixels are 298.54 map pixels
}

TEST(MapViewportTest, ConversionsRoundHalvesToEvenAndRefuseWhatDoesNotFit) {
  TCountingViewport view(2000, 2000, 800, 600);
  view.SetScale(1);
  const struct {
    // Current is the value times 0.875 and Default the value divided by it. 12 gives 10.5 and so
    // 10, where rounding halves away from zero would give 11.
    std::int32_t Value, Current, Default;
  } cases[] = {{4, 4, 5}, {12, 10, 14}, {7, 6, 8}, {-4, -4, -5}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(view.ConvertToCurrentScale(c.Value), c.Current) << c.Value;  // 3.5 -> 4, 10.5 -> 10
    EXPECT_EQ(view.ConvertToDefaultScale(c.Value), c.Default) << c.Value;  // 4.571 -> 5, 13.71 -> 14
  }
  view.DragTo(30, 40);
  // The offset in the view is converted first and the shown part's corner added: 30 + 8 = 38, and
  // 40 + 9.14 rounded to 9 makes 49.
  EXPECT_EQ(view.ConvertToReal(7, 8), (TPoint{38, 49}));
  // 2147483647 / 0.875 is about 2454267025, beyond 32 bits, so it raises and does not wrap.
  EXPECT_THROW(view.ConvertToDefaultScale(std::numeric_limits<std::int32_t>::max()), ERangeError);
  EXPECT_THROW(view.DragTo(std::numeric_limits<std::int32_t>::max(), 0), EIntOverflow);
}

TEST(MapViewportTest, ANewViewSizeKeepsTheShownPartInside) {
  TCountingViewport view(1000, 1000, 400, 400);
  view.DragTo(600, 600);
  EXPECT_EQ(view.CurrX(), 600);
  // Widening the view pulls the left edge back to 1000 - 700 = 300; a view taller than the map
  // then leaves only 0.
  view.SetOutWidth(700);
  EXPECT_EQ(view.CurrX(), 300);
  view.SetOutHeight(1200);
  EXPECT_EQ(view.CurrY(), 0);
}

}  // namespace
