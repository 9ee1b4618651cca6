// Labels (sizing, scrolling, automatic ping-pong) and picture buttons (states, pictures, clicks).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

// The font is set on the scene, so labels and buttons without a font of their own measure with it.
// Its fixed glyph size, 8 by 16 pixels a character, is behind the numbers below.
class LabelTest : public TSceneTest {
protected:
  LabelTest() : FFont(MakeFont()) { FScene->SetFontGenerator(FFont); }

  TCGLabel* MakeLabel(const TRect& ABounds, bool AAutoSize) {
    auto* label = Add<TCGLabel>(FScene, ABounds);
    label->SetAutoSize(AAutoSize);
    return label;
  }
  // The log is cleared first, so the result holds the entries of this one repaint; Invalidate
  // makes sure there is something to paint.
  TLines Frame() {
    TestLog().Clear();
    FScene->Invalidate();
    Pump();
    return TestLog().Entries();
  }
  void Tick() {
    // Time here is a counter of the test platform, so five ticks make exactly the 1000 ms rest of
    // the automatic scroll.
    FPlatform.Ticks += 200;
    Pump();
  }

  TCGFontGenerator* FFont;
};

TEST_F(LabelTest, AnAutoSizedLabelFitsItsTextAfterTheLeftAndTopPadding) {
  auto* label = MakeLabel(Bounds(10, 10, 5, 5), true);
  label->Padding().SetBounds(2, 2, 2, 2);
  label->SetCaption("abcdefghij");
  // Ten characters take 80 pixels plus 2 on the left, and one line takes 16 plus 2 on top; right
  // and bottom padding add nothing.
  EXPECT_EQ(label->BoundsRect(), Bounds(10, 10, 82, 18));
  auto* right = MakeLabel(Bounds(100, 10, 40, 16), true);
  right->SetAlignment(taRightJustify);
  right->SetCaption("abcde");
  EXPECT_EQ(right->BoundsRect(), Bounds(100, 10, 40, 16));
  right->SetCaption("abcdefgh");
  // Eight characters need 64 pixels, so the left edge moves to 140 - 64 = 76.
  EXPECT_EQ(right->BoundsRect(), Bounds(76, 10, 64, 16));  // the right edge stays
  auto* wrapping = MakeLabel(Bounds(0, 100, 200, 5), true);
  // With word wrap the width is given and only the height follows the text: 30 characters at 200 /
  // 8 = 25 a line need two lines, 32 pixels.
  wrapping->SetWordWrap(true);
  wrapping->SetCaption("short");
  EXPECT_EQ(wrapping->BoundsRect(), Bounds(0, 100, 200, 16));
  wrapping->SetCaption(std::string(30, 'x'));  // 25 characters a line
  EXPECT_EQ(wrapping->BoundsRect(), Bounds(0, 100, 200, 32));
}

TEST_F(LabelTest, ALabelMeasuredWithoutAContextResizesAtItsFirstFrame) {
  auto* lonely = new TCGFontGenerator(FRoot.get());  // not yet on the scene: sizes unknown
  auto* label = MakeLabel(Bounds(0, 0, 5, 5), true);
  label->SetFontGenerator(lonely);
  label->SetCaption("abc");
  // Without a measurable font the label shrinks to nothing. It is measured again in the frame
  // after the font has joined the scene: 3 * 8 = 24 by 16.
  EXPECT_EQ(label->BoundsRect(), Bounds(0, 0, 0, 0));
  lonely->SetScene(FScene);
  Frame();
  EXPECT_EQ(label->BoundsRect(), Bounds(0, 0, 24, 16));
}

TEST_F(LabelTest, AFontChangeRebuildsTheCaptionAndNewGlyphsReplaceIt) {
  auto* label = MakeLabel(Bounds(0, 0, 5, 5), true);
  label->SetCaption("abc");
  Frame();
  TTextObjectBase* text = label->TextObject();
  ASSERT_NE(text, nullptr);
  FFont->EditFont().SetHeight(-20);
  // A changed font keeps the text object and marks its parts as changed, whereas NeedRefresh below
  // makes the label drop it. The dropped object's backend text is freed in the next frame, the
  // same one that builds and draws the new text.
  EXPECT_EQ(label->TextObject(), text);
  EXPECT_EQ(text->LastChanging().Bits(), 127u);  // everything is rebuilt at the next frame
  Frame();
  Backend(*FFont).NeedRefresh(nullptr);
  EXPECT_EQ(label->TextObject(), nullptr);
  const TLines frame = Frame();
  EXPECT_NE(label->TextObject(), nullptr);
  EXPECT_NE(std::find(frame.begin(), frame.end(), "free text 'abc'"), frame.end());
  EXPECT_NE(std::find(frame.begin(), frame.end(), "text 'abc' 0,0"), frame.end());
}

TEST_F(LabelTest, AFixedLabelScrollsItsTextWithTheBarAndTheWheel) {
  auto* bar = new TCGScrollBarTemplate(FRoot.get());
  bar->SetButtonSize(15);
  auto* label = MakeLabel(Bounds(0, 0, 200, 40), false);
  label->SetVerticalScrollBar(bar);
  label->SetWordWrap(true);
  label->SetCaption(std::string(300, 'x'));
  // 25 characters a line in 200 pixels; measured again beside the bar: 14 lines of 23.
  EXPECT_EQ(label->ActualWidth(), 184);
  EXPECT_EQ(label->ActualHeight(), 224);
  EXPECT_TRUE(label->ScrollBars().Vertical.Enabled);
  // The content of 224 less the view of 40 gives 184; that this equals the width above is chance.
  EXPECT_EQ(label->ScrollBars().Vertical.ScrollLength(), 184);
  // One wheel notch of -120 moves the text up by 120 pixels, within the scroll length of 184. The
  // clip box then starts at 480 - 40 = 440 from the bottom and is 200 - 15 = 185 wide.
  FPlatform.Wheel(Window(), {50, 20}, -120);
  Pump();
  EXPECT_EQ(label->VerticalOffset(), 120);
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "scissor 0,440 185x40"), frame.end());  // beside the bar
  EXPECT_NE(std::find(frame.begin(), frame.end(), "text '" + std::string(300, 'x') + "' 0,-120"), frame.end());
  label->SetCaption(std::string(50, 'y'));  // a new caption starts at the top
  EXPECT_EQ(label->VerticalOffset(), 0);
}

TEST_F(LabelTest, AutoScrollGoesToTheEndRestsAndComesBack) {
  auto* label = MakeLabel(Bounds(0, 0, 80, 12), false);
  label->SetCaption("1\n2\n3\n4\n5\n6\n7");  // 112 pixels in a view of 12
  ASSERT_EQ(label->ScrollBars().Vertical.ScrollLength(), 100);
  EXPECT_FALSE(label->ScrollBars().Vertical.Enabled);  // no template: no bar, still a length
  Settle();
  label->SetAutoScroll(true);
  std::vector<std::int32_t> offsets;
  // Thirty-six ticks cover a whole round and the first step of the next: 5 + 10 + 5 + 10 + 5 + 1.
  // The offsets are compared as one list, so a step that comes a tick early or late shows up.
  for (int tick = 0; tick < 36; ++tick) {
    Tick();
    offsets.push_back(label->VerticalOffset());
  }
  const std::vector<std::int32_t> expected = {
      0,  0,  0,  0,  0,                          // resting 1000 ms at the start
      10, 20, 30, 40, 50, 60, 70, 80, 90, 100,    // toward the end, 0.1 of the length a tick
      100, 100, 100, 100, 100,                    // resting at the end
      90, 80, 70, 60, 50, 40, 30, 20, 10, 0,      // and back
      0,  0,  0,  0,  0, 10};
  EXPECT_EQ(offsets, expected);
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "text '1\n2\n3\n4\n5\n6\n7' 0,-10"), frame.end());
}

class ButtonTest : public LabelTest {
protected:
  TCGButton* MakeButton() {
    auto* button = Add<TCGButton>(FScene, Bounds(10, 20, 100, 20));
    button->SetText("OK");
    button->OnClick = [](TObject*) { TestLog().Add("click"); };
    button->OnRenderingNewPicture = [](TCGBilboard* APicture) { TestLog().Add("new picture"); };
    return button;
  }
  // The picture drawn in the next frame.
  std::string Drawn() {
    // An entry such as "picture hover 10,20 ..." has its name from character 8 to the next space,
    // here at 13, which gives five characters. Names used with this helper must therefore be
    // single words.
    for (const auto& entry : Frame())
      if (entry.rfind("picture ", 0) == 0) return entry.substr(8, entry.find(' ', 8) - 8);
    return "none";
  }
};

TEST_F(ButtonTest, ThePictureFollowsTheStateFallingBackToTheDefault) {
  struct TCase {
    const char* Name;
    bool Hover, Pressed, Disabled, HoverDisabled;
    bool Enabled;
    std::string Normal, Down, Hovered;
  };
  // The last three columns are the expected pictures at rest, pressed and under the mouse. A
  // disabled button under the mouse tries its hover-disabled picture, then the disabled one, then
  // the default.
  const std::vector<TCase> cases = {
      {"default only", false, false, false, false, true, "default", "default", "default"},
      {"default only, disabled", false, false, false, false, false, "default", "default", "default"},
      {"all", true, true, true, true, true, "default", "pressed", "hover"},
      {"all, disabled", true, true, true, true, false, "disabled", "default", "hoverDisabled"},
      {"disabled picture only", false, false, true, false, false, "disabled", "default", "disabled"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* button = MakeButton();
    button->SetDefaultPicture(new TRecordingPicture("default", 10, 10));
    if (c.Hover) button->SetHoverPicture(new TRecordingPicture("hover", 10, 10));
    if (c.Pressed) button->SetPressedPicture(new TRecordingPicture("pressed", 10, 10));
    if (c.Disabled) button->SetDisabledPicture(new TRecordingPicture("disabled", 10, 10));
    if (c.HoverDisabled) button->SetHoverDisabledPicture(new TRecordingPicture("hoverDisabled", 10, 10));
    button->SetEnabled(c.Enabled);
    EXPECT_EQ(Drawn(), c.Normal);
    FPlatform.MouseMove(Window(), {20, 25});
    Pump();
    EXPECT_EQ(button->State(), bsExclusive);
    EXPECT_EQ(Drawn(), c.Hovered);
    if (c.Enabled) {
      FPlatform.MouseDown(Window(), {20, 25});
      Pump();
      EXPECT_EQ(Drawn(), c.Down);
      FPlatform.MouseUp(Window(), {20, 25});
    }
    // The mouse leaves and the button goes, so the next case starts at rest and Drawn cannot find
    // a picture of this one.
    FPlatform.MouseMove(Window(), {300, 300});
    Pump();
    delete button;
  }
}

TEST_F(ButtonTest, APressClicksOnlyWhenReleasedInside) {
  auto* button = MakeButton();
  FPlatform.MouseMove(Window(), {20, 25});
  FPlatform.MouseDown(Window(), {20, 25});
  Pump();
  EXPECT_EQ(button->State(), bsDown);
  // Leaving with the mouse button held shows the control raised but keeps the press: coming back
  // presses it again, and the release there clicks.
  FPlatform.MouseMove(Window(), {20, 60});
  Pump();
  EXPECT_EQ(button->State(), bsUp);
  FPlatform.MouseMove(Window(), {20, 25});
  Pump();
  EXPECT_EQ(button->State(), bsDown);
  FPlatform.MouseUp(Window(), {20, 25});
  Pump();
  EXPECT_EQ(button->State(), bsExclusive);
  EXPECT_EQ(TestLog().Starting("click"), TLines{"click"});
  TestLog().Clear();
  FPlatform.Ticks += 1000;  // a new press, not the second of a double click
  FPlatform.MouseDown(Window(), {20, 25});
  FPlatform.MouseMove(Window(), {20, 40});
  FPlatform.MouseUp(Window(), {20, 40});  // the row just below the button is outside
  Pump();
  EXPECT_EQ(button->State(), bsUp);
  EXPECT_EQ(TestLog().Starting("click"), TLines{});
}

// A press held in a panel that goes away must not keep the mouse: every later click would
// go to the pressed button.
TEST_F(ButtonTest, HidingOrDisablingThePanelOfAPressedButtonCancelsThePress) {
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "disabled");
    auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 200, 100));
    auto* button = Add<TCGButton>(panel, Bounds(10, 20, 100, 20));
    button->OnClick = [](TObject*) { TestLog().Add("click"); };
    auto* other = Add<TCGButton>(FScene, Bounds(300, 20, 50, 20));
    other->OnClick = [](TObject*) { TestLog().Add("click other"); };
    TestLog().Clear();
    FPlatform.Ticks += 1000;
    FPlatform.MouseMove(Window(), {20, 25});
    FPlatform.MouseDown(Window(), {20, 25});
    Pump();
    ASSERT_EQ(GetCaptureControl(), button);
    ASSERT_EQ(button->State(), bsDown);

    if (hide) panel->Hide();
    else panel->SetEnabled(false);
    // No Pump comes before these checks: capture and state must be reset inside Hide or SetEnabled
    // itself, before another mouse message is handled.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(button->State(), bsUp);
    FPlatform.MouseUp(Window(), {20, 25});
    Pump();
    EXPECT_EQ(TestLog().Starting("click"), TLines{});  // a cancelled press does not click

    // A click on another button arrives there only if the capture was really given up.
    Click({310, 25});
    EXPECT_EQ(TestLog().Starting("click"), TLines{"click other"});
    if (hide) panel->Show();
    else panel->SetEnabled(true);
    FPlatform.Ticks += 1000;
    Click({20, 25});
    EXPECT_EQ(TestLog().Starting("click"), (TLines{"click other", "click"}));
    // Both controls go before the next round, which puts new ones in the same places.
    delete other;
    delete panel;
  }
}

TEST_F(ButtonTest, ANewPictureIsAnnouncedWhenTheDrawnSlotChangesOrItsPictureIsReplaced) {
  auto* button = MakeButton();
  button->SetDefaultPicture(new TRecordingPicture("default", 10, 10));
  button->SetHoverPicture(new TRecordingPicture("hover", 10, 10));
  const auto announced = [&] {
    Frame();
    return TestLog().Starting("new picture").size();
  };
  EXPECT_EQ(announced(), 1u);
  EXPECT_EQ(announced(), 0u);
  // The mouse is elsewhere, so the hover picture is not the one drawn and its replacement stays
  // silent until the slot changes below.
  button->SetHoverPicture(new TRecordingPicture("other hover", 10, 10));
  EXPECT_EQ(announced(), 0u);
  button->SetDefaultPicture(new TRecordingPicture("other default", 10, 10));
  EXPECT_EQ(announced(), 1u);
  FPlatform.MouseMove(Window(), {20, 25});
  EXPECT_EQ(announced(), 1u);
}

TEST_F(ButtonTest, TheCaptionIsCentredOverThePicture) {
  MakeButton();
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "text 'OK' 10,22"), frame.end());
}
