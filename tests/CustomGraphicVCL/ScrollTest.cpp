// Scroll axes, scroll bars, the scroll box and the stack panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

namespace {

// AStep is a fraction of the scroll length: 0.1 on a length of 600 moves 60 pixels.
TAutoScrollOptions Relative(float AStep) {
  TAutoScrollOptions options;
  options.IsRelative = true;
  options.FloatOffset = AStep;
  return options;
}

// IsRelative keeps its default here, and the step is then taken as whole pixels whatever the
// length.
TAutoScrollOptions Pixels(std::int32_t AStep) {
  TAutoScrollOptions options;
  options.IntOffset = AStep;
  return options;
}

// Writes the fields directly, so a case can start from any offset without clamping or a change
// callback.
TSrollStatus Axis(std::int32_t AOffset, std::int32_t ALength) {
  TSrollStatus axis;
  axis.ScrollOffset = AOffset;
  axis.ScrollLength = ALength;
  return axis;
}

// A vertical bar of 400 pixels at x 385 with buttons of 15, content 600 longer than the view.
TScrollBarStatus VerticalBar(TCGScrollBarTemplate* ATemplate, std::int32_t AHeight = 400) {
  // The scroll offset is left at its default of 0, which puts the thumb right behind the start
  // arrow, at y 15 to 30 with buttons of 15.
  TScrollBarStatus bar;
  bar.IsVertical = true;
  bar.Template = ATemplate;
  bar.Enabled = true;
  bar.FBounds = Bounds(385, 0, 15, AHeight);
  bar.ScrollStatus.ScrollLength = 600;
  return bar;
}

}  // namespace

// Fractions are taken of the length and rounded, then held between 0 and the length. Half of 5 is
// 2.5 and gives 2. A relative step of 0.1 on a length of 3 is 0.3 pixels, which would round away
// to nothing, so the axis moves by one pixel instead, though not past the end. Note the direction:
// AutoScrollGoUp raises the offset and AutoScrollGoDown lowers it.
TEST(ScrollAxis, OffsetsAreClampedToTheLengthAndAnAxisThatFitsStaysAtZero) {
  struct TCase {
    const char* Name;
    std::int32_t Offset, Length;
    std::function<void(TSrollStatus&)> Act;
    std::int32_t Expected;
  };
  const std::vector<TCase> cases = {
      {"half", 0, 600, [](TSrollStatus& A) { A.SetOffset(0.5f); }, 300},
      {"fraction above 1", 0, 600, [](TSrollStatus& A) { A.SetOffset(3.0f); }, 600},
      {"negative fraction", 300, 600, [](TSrollStatus& A) { A.SetOffset(-1.0f); }, 0},
      {"halves to even", 0, 5, [](TSrollStatus& A) { A.SetOffset(0.5f); }, 2},
      {"pixels", 300, 600, [](TSrollStatus& A) { A.DoOffset(120); }, 420},
      {"pixels past the end", 590, 600, [](TSrollStatus& A) { A.DoOffset(120); }, 600},
      {"pixels before the start", 10, 600, [](TSrollStatus& A) { A.DoOffset(-120); }, 0},
      {"fits: fraction", 0, 0, [](TSrollStatus& A) { A.SetOffset(0.5f); }, 0},
      {"fits: pixels", 0, 0, [](TSrollStatus& A) { A.DoOffset(50); }, 0},
      {"relative step up", 300, 600, [](TSrollStatus& A) { A.AutoScrollGoUp(Relative(0.1f)); }, 360},
      {"relative step down", 300, 600, [](TSrollStatus& A) { A.AutoScrollGoDown(Relative(0.1f)); }, 240},
      {"pixel steps", 300, 600, [](TSrollStatus& A) { A.AutoScrollGoDown(Pixels(25)); }, 275},
      {"tiny step still moves up", 0, 3, [](TSrollStatus& A) { A.AutoScrollGoUp(Relative(0.1f)); }, 1},
      {"tiny step still moves down", 2, 3, [](TSrollStatus& A) { A.AutoScrollGoDown(Relative(0.1f)); }, 1},
      {"tiny step stops at the end", 3, 3, [](TSrollStatus& A) { A.AutoScrollGoUp(Relative(0.1f)); }, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh axis, so no offset carries over from the one before.
    TSrollStatus axis = Axis(c.Offset, c.Length);
    c.Act(axis);
    EXPECT_EQ(axis.ScrollOffset, c.Expected);
  }
}

TEST(ScrollAxis, OnlyARealChangeIsAnnouncedAndTheOnePixelNudgeIsNot) {
  TSrollStatus axis = Axis(0, 600);
  int calls = 0;
  axis.OnScrollOffsetChanged = [&](TSrollStatus* AStatus) {
    EXPECT_EQ(AStatus, &axis);
    ++calls;
  };
  // Setting 0 on an axis at 0 changes nothing, and -5 is clamped back to 0, so neither may call
  // the handler.
  axis.SetOffset(0.0f);
  axis.DoOffset(-5);
  EXPECT_EQ(calls, 0);
  axis.DoOffset(5);
  EXPECT_EQ(calls, 1);
  TSrollStatus tiny = Axis(0, 3);
  // Shares the counter with the first axis: it must still be 1 after the nudge from 0 to 1.
  tiny.OnScrollOffsetChanged = [&](TSrollStatus*) { ++calls; };
  tiny.AutoScrollGoUp(Relative(0.1f));
  EXPECT_EQ(tiny.ScrollOffset, 1);
  EXPECT_EQ(calls, 1);
}

// The view is 200 x 400 in the table. A length is the content size less the view, so 1000 high
// gives 600. A vertical bar takes 15 from the width: content 190 wide fits in 200 but not in 185,
// which leaves 5 to scroll and brings in the horizontal bar. The vertical length stays 600 there,
// although the horizontal bar covers 10 pixels of height. Without a template the lengths are still
// computed, but no bar is enabled and the client area stays whole.
TEST(ScrollBars, FitToTheViewAndTheContent) {
  TCGScrollBarTemplate vertical(nullptr), horizontal(nullptr);
  // The sizes differ so that mixing up the two bars would show in the client rectangles.
  vertical.SetButtonSize(15);
  horizontal.SetButtonSize(10);
  struct TCase {
    const char* Name;
    bool WithVertical, WithHorizontal;
    std::int32_t RealWidth, RealHeight;
    bool VerticalOn, HorizontalOn;
    std::int32_t VerticalLength, HorizontalLength;
    TRect Client;
  };
  const std::vector<TCase> cases = {
      {"tall content", true, false, 200, 1000, true, false, 600, 15, TRect(0, 0, 185, 400)},
      {"content fits", true, true, 200, 400, false, false, 0, 0, TRect(0, 0, 200, 400)},
      {"wide only", true, true, 300, 300, false, true, 0, 100, TRect(0, 0, 200, 390)},
      {"the vertical bar makes it too wide", true, true, 190, 1000, true, true, 600, 5, TRect(0, 0, 185, 390)},
      {"no templates: lengths only", false, false, 300, 1000, false, false, 600, 100, TRect(0, 0, 200, 400)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THVScrolls bars;
    bars.Vertical.Template = c.WithVertical ? &vertical : nullptr;
    bars.Horizontal.Template = c.WithHorizontal ? &horizontal : nullptr;
    // Far beyond any length in the table, to show that ReAlign corrects an old offset.
    bars.Vertical.ScrollStatus.ScrollOffset = 5000;
    bars.ReAlign(TRect(0, 0, 200, 400), c.RealWidth, c.RealHeight);
    EXPECT_EQ(bars.Vertical.Enabled, c.VerticalOn);
    EXPECT_EQ(bars.Horizontal.Enabled, c.HorizontalOn);
    EXPECT_EQ(bars.Vertical.ScrollLength(), c.VerticalLength);
    EXPECT_EQ(bars.Horizontal.ScrollLength(), c.HorizontalLength);
    // An offset beyond the new range is pulled back; a disabled axis rests at 0.
    EXPECT_EQ(bars.Vertical.ScrollOffset(), c.VerticalOn ? c.VerticalLength : 0);
    TRect client(0, 0, 200, 400);
    // Cuts the strips of the enabled bars from the rectangle it is given, in place.
    bars.AdjustClientRect(client);
    EXPECT_EQ(client, c.Client);
  }
  THVScrolls bars;
  bars.Vertical.Template = &vertical;
  bars.Horizontal.Template = &horizontal;
  // A view that does not start at 0 shows that the bars are placed from its right and bottom
  // edges: 205 - 15 = 190 and 405 - 10 = 395.
  bars.ReAlign(TRect(5, 5, 205, 405), 400, 1000);
  EXPECT_EQ(bars.Vertical.Bounds(), TRect(190, 5, 205, 405));
  EXPECT_EQ(bars.Horizontal.Bounds(), TRect(5, 395, 205, 405));  // the strips overlap in the corner
}

// Offset() is the shift of the content, so scrolling 120 pixels toward the end reads as -120. A
// vertical wheel move falls back to the horizontal axis when the height fits, but a horizontal one
// has no such fallback.
TEST(ScrollBars, TheWheelScrollsTheVerticalAxisOrElseTheHorizontalOne) {
  TCGScrollBarTemplate bar(nullptr);
  bar.SetButtonSize(15);
  THVScrolls both;
  both.Vertical.Template = &bar;
  both.Horizontal.Template = &bar;
  both.ReAlign(TRect(0, 0, 200, 400), 1000, 1000);
  both.DoVericalOffset(-120);
  EXPECT_EQ(both.Offset(), TPoint(0, -120));
  both.DoHorizontalOffset(-120);
  EXPECT_EQ(both.Offset(), TPoint(-120, -120));
  THVScrolls horizontalOnly;
  horizontalOnly.Horizontal.Template = &bar;
  // Content 100 high fits in 400, so only the horizontal axis has a range.
  horizontalOnly.ReAlign(TRect(0, 0, 200, 400), 1000, 100);
  horizontalOnly.DoVericalOffset(-120);
  EXPECT_EQ(horizontalOnly.Offset(), TPoint(-120, 0));
  THVScrolls verticalOnly;
  verticalOnly.Vertical.Template = &bar;
  verticalOnly.ReAlign(TRect(0, 0, 200, 400), 100, 1000);
  verticalOnly.DoHorizontalOffset(-120);
  EXPECT_EQ(verticalOnly.Offset(), TPoint(0, 0));
}

// With a height of 400 and buttons of 15, the arrows cover y 0 to 15 and 385 to 400. MouseDown
// returns true when an arrow or the thumb captures the press. A press on the track moves the
// offset yet returns false and captures nothing. sbeUp is the start arrow and lowers the offset,
// the opposite sense to AutoScrollGoUp.
TEST(ScrollBars, PressesOnArrowsThumbAndTrack) {
  TCGScrollBarTemplate size15(nullptr);
  size15.SetButtonSize(15);
  const TAutoScrollOptions step = Relative(0.1f);
  struct TCase {
    const char* Name;
    std::int32_t Start, Y;
    bool Taken;
    TScrollBarElement Captured;
    std::int32_t Offset;
  };
  const std::vector<TCase> cases = {
      {"start arrow steps toward 0", 300, 5, true, sbeUp, 240},
      {"end arrow steps toward the end", 300, 395, true, sbeDown, 360},
      {"thumb", 0, 20, true, sbePage, 0},
      {"track jumps to the place", 0, 200, false, sbeBackground, 300},  // (200-15)/(400-30) = 0.5
      {"outside the bar", 300, 500, false, sbeBackground, 300},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScrollBarStatus bar = VerticalBar(&size15);
    bar.ScrollStatus.ScrollOffset = c.Start;
    EXPECT_EQ(bar.MouseDown(mbLeft, {}, 390, c.Y, step), c.Taken);
    EXPECT_EQ(bar.Captured, c.Captured);
    EXPECT_EQ(bar.ScrollOffset(), c.Offset);
  }
  TScrollBarStatus bar = VerticalBar(&size15);
  // The right button is refused even on an arrow.
  EXPECT_FALSE(bar.MouseDown(mbRight, {}, 390, 5, step));
  EXPECT_EQ(bar.ScrollOffset(), 0);
}

// The thumb can travel 400 less three buttons, 355 pixels. A press at y 20 grabs it 5 pixels below
// its top at 15, and that distance is kept during the drag: at y 91 its top is at 86, 71 pixels
// along, and 71 / 355 of 600 is 120.
TEST(ScrollBars, TheThumbFollowsTheDragBeyondTheBarButNotOverTheArrows) {
  TCGScrollBarTemplate size15(nullptr);
  size15.SetButtonSize(15);
  TScrollBarStatus bar = VerticalBar(&size15);
  ASSERT_TRUE(bar.MouseDown(mbLeft, {}, 390, 20, Relative(0.1f)));  // grabbed 5 pixels into the thumb
  EXPECT_EQ(bar.ElementState[sbePage], sbsPressed);
  // x 300 is left of the bar, which starts at 385: once the thumb is captured, the pointer need
  // not stay over the strip.
  bar.MouseMove({}, 300, 5 + 15 + 71);  // 71 of 355 pixels of travel
  EXPECT_EQ(bar.ScrollOffset(), 120);
  bar.MouseMove({}, 390, 392);  // over the end arrow: the thumb waits
  EXPECT_EQ(bar.ScrollOffset(), 120);
  // Past the end of the bar the drag goes on and the offset is held at the length.
  bar.MouseMove({}, 0, 2000);
  EXPECT_EQ(bar.ScrollOffset(), 600);
  bar.MouseUp(mbLeft, {}, 0, 2000);
  EXPECT_EQ(bar.Captured, sbeBackground);
  EXPECT_EQ(bar.ElementState[sbePage], sbsDefault);
}

// Four buttons of 15 need 60 pixels, and this bar has 59. The end arrow still covers y 44 to 59,
// so the press at 50 steps by a tenth of 600.
TEST(ScrollBars, ABarShorterThanFourButtonsHasNoThumbButItsArrowsWork) {
  TCGScrollBarTemplate size15(nullptr);
  size15.SetButtonSize(15);
  TScrollBarStatus bar = VerticalBar(&size15, 59);
  EXPECT_TRUE(bar.MouseDown(mbLeft, {}, 390, 50, Relative(0.1f)));
  EXPECT_EQ(bar.ScrollOffset(), 60);
  EXPECT_FALSE(bar.MouseDown(mbLeft, {}, 390, 20, Relative(0.1f)));  // where a thumb would be: the track
  EXPECT_EQ(bar.Captured, sbeBackground);
  size15.SetButtonUp(new TRecordingFigure("up"));
  // The thumb has a picture, so its absence from the log below means it was left out on purpose
  // and not for want of one.
  size15.SetButtonPage(new TRecordingFigure("page"));
  TestLog().Clear();
  bar.DoRender(nullptr, {0, 0});
  EXPECT_EQ(TestLog().Starting("draw"), TLines{"draw up 385,0 15x15"});
}

// Fixture for a scroll box in a scene, with recording pictures in place of real ones. Positions
// given to the window are in window coordinates: the box starts at (100, 50), so its start arrow
// is at x 285 to 300, y 50 to 65, and its end arrow at y 435 to 450.
class ScrollTest : public TSceneTest {
protected:
  // A scroll-bar template whose pictures log their draws: "up", "up active", "page", ...
  TCGScrollBarTemplate* MakeTemplate(std::int32_t ASize) {
    auto* bar = new TCGScrollBarTemplate(FRoot.get());
    bar->SetScene(FScene);
    bar->SetButtonSize(ASize);
    bar->SetButtonBackground(new TRecordingFigure("track"));
    bar->SetButtonUp(new TRecordingFigure("up"));
    // The states are filled unevenly: the start arrow has an active picture but no pressed one,
    // the end arrow a pressed one but no active one. The test of the fallback between states
    // relies on these gaps.
    bar->SetButtonActiveUp(new TRecordingFigure("up active"));
    bar->SetButtonDown(new TRecordingFigure("down"));
    bar->SetButtonPressedDown(new TRecordingFigure("down pressed"));
    bar->SetButtonPage(new TRecordingFigure("page"));
    return bar;
  }

  // A box at (100, 50), 200 x 400, with a vertical bar and a child 1000 pixels high.
  TCGScrollBox* MakeBox(std::int32_t AButtonSize = 15) {
    auto* box = Add<TCGScrollBox>(FScene, Bounds(100, 50, 200, 400));
    box->SetVerticalScrollBar(MakeTemplate(AButtonSize));
    // 1000 pixels in a view of 400 leave a length of 600, and the width of 100 fits beside the
    // bar. The box realigns as the child is added, so tests can set an offset straight away.
    FContent = Add<TLoggingControl>(box, Bounds(0, 0, 100, 1000), "content");
    return box;
  }

  TLoggingControl* FContent = nullptr;
};

TEST_F(ScrollTest, ABoxDrawsItsChildrenScrolledAndClippedThenItsBarsOverThem) {
  auto* box = MakeBox();
  box->SetBackground(new TRecordingFigure("bg"));
  box->Padding().SetBounds(2, 2, 2, 2);
  box->ScrollBars().Vertical.ScrollStatus.SetOffset(0.5f);
  // The padding takes 2 pixels from the top and bottom: 1000 - 396 = 604, and half of that scrolls
  // by 302.
  EXPECT_EQ(box->ScrollBars().Vertical.ScrollLength(), 604);
  TestLog().Clear();
  FScene->Invalidate();
  Pump();
  // The background covers the whole box and is drawn before clipping starts; the bars come after
  // it ends. The scissor counts from the bottom of the 480-pixel window: the view ends at 52 + 396
  // = 448, hence 32. The content is at 50 - 302 = -252. The thumb is halfway along its travel of
  // 396 - 45 = 351 pixels: 175.5 rounds to 176, and 52 + 15 + 176 = 243. Only the pictures that
  // are drawn get initialised.
  EXPECT_EQ(TestLog().Entries(),
            (TLines{"activate", "viewport 0,0 640x480", "clear 0 FFFFFF", "init bg", "draw bg 100,50 200x400",
                    "scissor on", "scissor 102,32 196x396", "render content 100,-252 100x1000", "scissor off",
                    "init track", "draw track 283,52 15x396", "init up", "draw up 283,52 15x15", "init down",
                    "draw down 283,433 15x15", "init page", "draw page 283,243 15x15", "deactivate"}));
}

TEST_F(ScrollTest, APieceWithoutAPictureForItsStateIsDrawnWithTheNextLowerState) {
  MakeBox();
  // Draws a fresh frame and keeps just the lines of the two arrows, since the track and the thumb
  // are drawn too.
  const auto arrows = [&] {
    TestLog().Clear();
    FScene->Invalidate();
    Pump();
    TLines drawn;
    for (const auto& entry : TestLog().Starting("draw "))
      if (entry.find("up") != std::string::npos || entry.find("down") != std::string::npos) drawn.push_back(entry);
    return drawn;
  };
  FPlatform.MouseMove(Window(), {290, 55});
  EXPECT_EQ(arrows(), (TLines{"draw up active 285,50 15x15", "draw down 285,435 15x15"}));
  FPlatform.MouseDown(Window(), {290, 55});  // pressed has no picture: the active one
  EXPECT_EQ(arrows(), (TLines{"draw up active 285,50 15x15", "draw down 285,435 15x15"}));
  FPlatform.MouseUp(Window(), {290, 55});
  // The pointer has moved to the other arrow, so the start arrow falls back to its plain picture
  // while the end arrow shows its pressed one.
  FPlatform.MouseDown(Window(), {290, 440});
  EXPECT_EQ(arrows(), (TLines{"draw up 285,50 15x15", "draw down pressed 285,435 15x15"}));
  FPlatform.MouseUp(Window(), {290, 440});
  Pump();
}

TEST_F(ScrollTest, TheWheelScrollsTheBoxAndClicksReachTheContentWhereItWasScrolled) {
  auto* box = MakeBox();
  box->ScrollBars().Vertical.ScrollStatus.SetOffset(0.5f);
  EXPECT_EQ(box->ScrollBars().Vertical.ScrollOffset(), 300);
  // A negative wheel step scrolls toward the end, one pixel per unit: 300 + 120 = 420.
  FPlatform.Wheel(Window(), {150, 100}, -120);
  Pump();
  EXPECT_EQ(box->ScrollBars().Vertical.ScrollOffset(), 420);
  // Shift turns the wheel to the horizontal axis, and unlike the vertical move it finds nothing to
  // scroll here.
  FPlatform.Wheel(Window(), {150, 100}, -120, {ssShift});  // no horizontal bar
  Pump();
  EXPECT_EQ(box->ScrollBars().Vertical.ScrollOffset(), 420);
  TestLog().Clear();
  // The click is 10 pixels right and 10 below the box's corner; the content adds the 420 it was
  // scrolled by, so it sees y 430.
  Click({110, 60});
  EXPECT_EQ(TestLog().Starting("content down"), TLines{"content down left 10,430"});
}

// The press itself steps once, from 300 to 240, a tenth of the length. Time is the fake platform's
// tick count, advanced by hand, and Pump lets the timer see it. Repeats begin with the fourth tick
// of 200 ms, and each further tick then takes another 60.
TEST_F(ScrollTest, HoldingTheStartArrowStepsOnceWaitsThenStepsEveryTickWhileThePointerStaysOnIt) {
  auto* box = MakeBox();
  box->ScrollBars().Vertical.ScrollStatus.SetOffset(0.5f);
  const auto offset = [&] { return box->ScrollBars().Vertical.ScrollOffset(); };
  FPlatform.MouseMove(Window(), {290, 55});
  FPlatform.MouseDown(Window(), {290, 55});
  Pump();
  EXPECT_EQ(offset(), 240);
  for (int tick = 0; tick < 3; ++tick) {
    FPlatform.Ticks += 200;
    Pump();
  }
  EXPECT_EQ(offset(), 240);  // 600 ms have not yet passed
  FPlatform.Ticks += 200;
  Pump();
  EXPECT_EQ(offset(), 180);
  // The arrow keeps the capture while the pointer is over the track, so the offset neither steps
  // nor jumps to that place.
  FPlatform.MouseMove(Window(), {290, 150});  // off the arrow: the steps pause
  FPlatform.Ticks += 200;
  Pump();
  EXPECT_EQ(offset(), 180);
  FPlatform.MouseMove(Window(), {290, 55});
  // From 180 three steps of 60 reach 0; the ticks left over check that the offset stays there.
  for (int tick = 0; tick < 5; ++tick) {
    FPlatform.Ticks += 200;
    Pump();
  }
  EXPECT_EQ(offset(), 0);
  FPlatform.MouseUp(Window(), {290, 55});
  Pump();
  // The release must also give up the mouse capture taken by the press.
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

// The border is 20 wide and the button 15, so a bar at the box's outer edge, x 185 to 200, would
// lie wholly under the border. The bar goes inside it instead: its right edge is 200 - 20 = 180
// and its left edge 165, in the box's own coordinates.
TEST_F(ScrollTest, ABorderWiderThanTheButtonsStillLeavesTheArrowsWhereTheBarIs) {
  auto* box = MakeBox();
  auto* border = new TCGBorderTemplate(FRoot.get());
  border->SetScene(FScene);
  border->SetBorderSize(20);
  box->SetBorder(border);
  box->ScrollBars().Vertical.ScrollStatus.SetOffset(0.5f);
  const std::int32_t before = box->ScrollBars().Vertical.ScrollOffset();
  EXPECT_EQ(box->ScrollBars().Vertical.Bounds(), TRect(165, 20, 180, 380));
  // In the box's coordinates this is (170, 25), within the arrow at x 165 to 180, y 20 to 35.
  Click({270, 75});  // the start arrow, inside the border
  EXPECT_LT(box->ScrollBars().Vertical.ScrollOffset(), before);
}

TEST_F(ScrollTest, ATemplateThatGoesIsDroppedByItsUsers) {
  auto* box = MakeBox();
  ASSERT_TRUE(box->ScrollBars().Vertical.Enabled);
  auto* shared = box->VerticalScrollBar();
  // One template serves both axes, so its deletion has to clear both references.
  box->SetHorizontalScrollBar(shared);
  delete shared;
  EXPECT_EQ(box->VerticalScrollBar(), nullptr);
  EXPECT_EQ(box->HorizontalScrollBar(), nullptr);
  EXPECT_FALSE(box->ScrollBars().Vertical.Enabled);
  // A frame after the deletion would reach the dead template if either axis still held it.
  FScene->Invalidate();
  Pump();  // draws without the bars
}

// Fixture for a stack panel. MakePanel has to run before Child, which uses the panel as the
// parent.
class StackTest : public TSceneTest {
protected:
  TCGStackPanel* FPanel = nullptr;

  void MakePanel(std::int32_t AWidth, std::int32_t AHeight) {
    FPanel = Add<TCGStackPanel>(FScene, Bounds(0, 0, AWidth, AHeight));
  }
  // Children ask for (0, 0); the position the tests read back is the one the panel gave them.
  // Packing happens as a child is added, so no messages need to be pumped.
  TLoggingControl* Child(const std::string& AName, std::int32_t AWidth, std::int32_t AHeight) {
    return Add<TLoggingControl>(FPanel, Bounds(0, 0, AWidth, AHeight), AName);
  }
};

TEST_F(StackTest, ChildrenArePackedIntoRowsThatStartBelowTheTallestOfTheRowAbove) {
  MakePanel(300, 400);
  auto* a = Child("a", 100, 30);
  auto* b = Child("b", 100, 50);
  auto* c = Child("c", 100, 20);
  auto* d = Child("d", 100, 20);
  // Three children of 100 fill the row of 300, and d goes below b, the tallest at 50, not below
  // its neighbours of 30 and 20.
  EXPECT_EQ(a->BoundsRect(), Bounds(0, 0, 100, 30));
  EXPECT_EQ(b->BoundsRect(), Bounds(100, 0, 100, 50));
  EXPECT_EQ(c->BoundsRect(), Bounds(200, 0, 100, 20));
  EXPECT_EQ(d->BoundsRect(), Bounds(0, 50, 100, 20));
  // A child wider than the panel widens the rows to its own width and starts a row of its own.
  auto* wide = Child("wide", 400, 10);
  // With rows now 400 wide, d fits beside the first three and moves up into their row.
  EXPECT_EQ(d->BoundsRect(), Bounds(300, 0, 100, 20));
  EXPECT_EQ(wide->BoundsRect(), Bounds(0, 50, 400, 10));
}

// The designed positions are p at 200, q at 0 and r at 100. Sorting by Left would give q, r, p;
// the insertion rule gives a different order, and that order must then survive repacking.
TEST_F(StackTest, ADesignedLayoutIsPackedByTheInsertionRuleAndKeepsThatOrder) {
  MakePanel(300, 400);
  TLoggingControl* p = nullptr;
  TLoggingControl* q = nullptr;
  TLoggingControl* r = nullptr;
  {
    // As a layout is designed: every child at its place, packed once at the end.
    TAlignSuspension designing(*FPanel);
    p = Add<TLoggingControl>(FPanel, Bounds(200, 0, 100, 20), "p");
    q = Add<TLoggingControl>(FPanel, Bounds(0, 0, 100, 20), "q");
    r = Add<TLoggingControl>(FPanel, Bounds(100, 0, 100, 20), "r");
  }
  // q goes after p (200 > 0), r after p too (200 > 100, while 0 is not): p, r, q.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(p->Left(), 0) << pass;
    EXPECT_EQ(r->Left(), 100) << pass;
    EXPECT_EQ(q->Left(), 200) << pass;
    // The first pass checks the packing made when the suspension ended, the second the result of
    // packing again from the new positions.
    FPanel->Realign();
  }
  // A child added later, wherever it stands, follows the packed ones.
  auto* s = Add<TLoggingControl>(FPanel, Bounds(0, 0, 100, 20), "s");
  // Its requested place equals that of p, yet it comes last: the row of 300 is full, so it opens
  // the next one at y 20.
  EXPECT_EQ(s->BoundsRect(), Bounds(0, 20, 100, 20));
  EXPECT_EQ(p->Left(), 0);
}

TEST_F(StackTest, PackingAgainKeepsTheOrder) {
  MakePanel(300, 400);
  std::vector<TLoggingControl*> children;
  for (const char* name : {"a", "b", "c", "d", "e"}) children.push_back(Child(name, 100, 20));
  std::vector<TRect> first;
  // Taken after the last child is in, so these are the settled places that each later pass is
  // compared with.
  for (auto* child : children) first.push_back(child->BoundsRect());
  EXPECT_EQ(first[3], Bounds(0, 20, 100, 20));
  EXPECT_EQ(first[4], Bounds(100, 20, 100, 20));
  for (int pass = 0; pass < 2; ++pass) {
    FPanel->Realign();
    for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->BoundsRect(), first[i]) << i;
  }
}

// Two children of 60 do not fit in a height of 100, so b starts a second column at x 40, the width
// of a. Without wrapping both stay in one column, and b runs from 60 to 120, past the panel's
// edge.
TEST_F(StackTest, ColumnsWithVerticalOrientationAndOneLineWithoutWrap) {
  MakePanel(300, 100);
  FPanel->SetUseVerticalOrientation(true);
  auto* a = Child("a", 40, 60);
  auto* b = Child("b", 70, 60);
  EXPECT_EQ(b->BoundsRect(), Bounds(40, 0, 70, 60));
  FPanel->SetWrap(false);
  FPanel->Realign();
  EXPECT_EQ(a->BoundsRect(), Bounds(0, 0, 40, 60));
  EXPECT_EQ(b->BoundsRect(), Bounds(0, 60, 70, 60));
}

// Three in a row and one below make a height of 60 in a panel of 50, so the bar is needed. It
// takes 15 pixels, and only two children of 100 fit in the 285 left, which moves c down to the
// second row.
TEST_F(StackTest, RowsThatOverflowAreRepackedNarrowerToLeaveRoomForTheBar) {
  MakePanel(300, 50);
  auto* bar = new TCGScrollBarTemplate(FRoot.get());
  bar->SetButtonSize(15);
  FPanel->SetVerticalScrollBar(bar);
  std::vector<TLoggingControl*> children;
  for (const char* name : {"a", "b", "c", "d"}) children.push_back(Child(name, 100, 30));
  // Three fit in 300 but not in the 285 left beside the bar: the rows are made narrower.
  EXPECT_EQ(children[2]->BoundsRect(), Bounds(0, 30, 100, 30));
  EXPECT_EQ(children[3]->BoundsRect(), Bounds(100, 30, 100, 30));
  // The narrower rows are still 60 high in all, so the bar stays on.
  EXPECT_TRUE(FPanel->ScrollBars().Vertical.Enabled);
}

// With equal positions there is nothing to order the children by except when they were made, so a
// later one must not be inserted before an earlier one.
TEST_F(StackTest, ChildrenMadeAtTheSamePlaceArePackedInCreationOrder) {
  MakePanel(300, 400);
  auto* first = Child("first", 50, 10);
  auto* second = Child("second", 50, 10);
  auto* hidden = Child("hidden", 50, 10);
  // Hidden before the third child is added, so that packing already passes over it.
  hidden->Hide();
  auto* third = Child("third", 50, 10);
  EXPECT_EQ(first->Left(), 0);
  EXPECT_EQ(second->Left(), 50);
  EXPECT_EQ(third->Left(), 100);  // a hidden child takes no place
}
