// The texts a frame draws as the draw hook hears them (where each lies, which control draws it,
// its clip), and the colour the text controls start with.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

namespace {

// The fixture hands the scene its font before a test adds controls, so text sizes are known: 8
// wide a letter and 16 high.
class TextDrawTest : public TSceneTest {
protected:
  TextDrawTest() { FScene->SetFontGenerator(MakeFont()); }
  // Heard's hook refers to a local vector, so a hook left behind by a frame that threw is removed
  // here.
  ~TextDrawTest() override { SetTextDrawHook({}); }

  // The texts of one frame as the hook heard them; ADraw is its answer to each.
  std::vector<TDrawnText> Heard(bool ADraw = true) {
    std::vector<TDrawnText> heard;
    // The lambda fills a local by reference, so the hook must be taken away again before this
    // method returns.
    SetTextDrawHook([&heard, ADraw](const TDrawnText& AText) {
      heard.push_back(AText);
      return ADraw;
    });
    // Emptied first, so that a later look at the log sees this frame alone.
    TestLog().Clear();
    FScene->Invalidate();
    Pump();
    SetTextDrawHook({});
    return heard;
  }

  // A fixed label of 200 x 40 at (10, 20) showing "abc" (24 x 16 with the fake font).
  TCGLabel* FixedLabel(TAlignment AAlignment, TTextLayout ALayout) {
    auto* label = Add<TCGLabel>(FScene, Bounds(10, 20, 200, 40));
    label->SetAutoSize(false);
    // The bounds are set again once auto-sizing is off, as a self-sizing label need not keep the
    // size given to Add.
    label->SetBounds(10, 20, 200, 40);
    label->SetAlignment(AAlignment);
    label->SetLayout(ALayout);
    label->SetCaption("abc");
    return label;
  }
};

TEST_F(TextDrawTest, EveryTextControlThatADesignGivesNoColourDrawsItsTextWhite) {
  Add<TCGLabel>(FScene, Bounds(0, 0, 100, 20))->SetCaption("label");
  Add<TCGButton>(FScene, Bounds(0, 30, 100, 20))->SetCaption("button");
  Add<TCGEdit>(FScene, Bounds(0, 60, 100, 20))->SetText("edit");
  auto* spin = Add<TCGSpinEdit>(FScene, Bounds(0, 90, 100, 20));
  spin->SetMaxValue(99);
  spin->SetValue(42);
  Add<TCGListBox>(FScene, Bounds(0, 120, 100, 40))->Items().Add("line");
  auto* grid = Add<TCGStringGrid>(FScene, Bounds(200, 0, 200, 100));
  grid->SetDefaultColWidth(100);
  grid->SetHeaderHeight(20);
  grid->SetHeaderTitle(0, "title");
  grid->SetCells(0, 0, "cell");
  std::map<std::string, TColor> drawn;
  // Keyed by the text itself, so each caption above must be unique. ColorToRGB resolves system
  // colours before the comparison with white.
  for (const TDrawnText& text : Heard()) drawn[text.Text->Text()] = ColorToRGB(text.Text->Color());
  for (const char* text : {"label", "button", "edit", "42", "line", "title", "cell"}) {
    SCOPED_TRACE(text);
    // Checked before the lookup, because operator[] would add a missing text with colour 0 and
    // report a wrong colour instead.
    ASSERT_TRUE(drawn.contains(text));
    EXPECT_EQ(drawn[text], clWhite);
  }
}

TEST_F(TextDrawTest, TheHookHearsWhereATextLiesByItsAlignmentAndLayoutAndWhoDrawsIt) {
  struct TCase {
    TAlignment Alignment;
    TTextLayout Layout;
    TRect Area;
  };
  // The free space is 200 - 24 = 176 across and 40 - 16 = 24 down; centring takes half of each, 88
  // and 12.
  const std::vector<TCase> cases = {
      {taLeftJustify, tlTop, Bounds(10, 20, 24, 16)},
      {taCenter, tlCenter, Bounds(10 + 88, 20 + 12, 24, 16)},
      {taRightJustify, tlBottom, Bounds(10 + 176, 20 + 24, 24, 16)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Alignment) + "/" + std::to_string(c.Layout));
    TCGLabel* label = FixedLabel(c.Alignment, c.Layout);
    const std::vector<TDrawnText> heard = Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Text->Text(), "abc");
    EXPECT_EQ(heard[0].Control, label);
    EXPECT_EQ(heard[0].Area, c.Area);
    EXPECT_TRUE(heard[0].Ready);
    // The label draws inside a clip of its own.
    EXPECT_EQ(heard[0].Clip, Bounds(10, 20, 200, 40));
    // The labels stay in the scene, so this one is hidden to let the next case hear a single text.
    label->SetVisible(false);
  }
}

TEST_F(TextDrawTest, ATextOutsideAnyClipMayReachTheWholeScene) {
  auto* button = Add<TCGButton>(FScene, Bounds(30, 40, 100, 30));
  button->SetCaption("go");
  const std::vector<TDrawnText> heard = Heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Control, button);
  // "go" is 16 x 16 in a 100 x 30 button: (100 - 16) / 2 = 42 and (30 - 16) / 2 = 7.
  EXPECT_EQ(heard[0].Area, Bounds(30 + 42, 40 + 7, 16, 16));  // centred both ways
  EXPECT_EQ(heard[0].Clip, Bounds(0, 0, 640, 480));
}

TEST_F(TextDrawTest, ATextTheHookRefusesIsNotDrawn) {
  FixedLabel(taLeftJustify, tlTop);
  // The hook still hears a text it refuses; only the drawing is left out, as the empty log shows.
  // The next frame, with the hook agreeing, draws it.
  EXPECT_EQ(Heard(false).size(), 1u);
  EXPECT_TRUE(TestLog().Starting("text").empty());
  Heard(true);
  EXPECT_EQ(TestLog().Starting("text"), std::vector<std::string>{"text 'abc' 10,20"});
}

}  // namespace
