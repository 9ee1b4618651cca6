// Pictures, owner-drawn controls, hints, and the font and focus bases of text controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

class LeafTest : public TSceneTest {
protected:
  TLines Frame() {
    TestLog().Clear();
    FScene->Invalidate();
    Pump();
    return TestLog().Entries();
  }
};

TEST_F(LeafTest, APictureIsCutAtItsSizeOrStretchedProportionallyFromTheTopLeft) {
  struct TCase {
    const char* Name;
    TRect Bounds;
    bool Stretch, Proportional;
    std::string Drawn;
  };
  // The smaller of the two ratios decides a proportional stretch. In 40x40 a 100x50 picture gets
  // min(0.4, 0.8), so 40x20; in 400x100 it gets min(4, 2), so 200x100. Without stretching, target
  // and source are both cut to the smaller of place and picture.
  const std::vector<TCase> cases = {
      {"cut", Bounds(10, 20, 40, 40), false, false, "picture p 10,20 40x40 from 0,0 40x40"},
      {"natural size in a larger place", Bounds(10, 20, 200, 200), false, false, "picture p 10,20 100x50 from 0,0 100x50"},
      {"proportional", Bounds(10, 20, 40, 40), true, true, "picture p 10,20 40x20 from 0,0 100x50"},
      {"proportional, height decides", Bounds(10, 20, 400, 100), true, true, "picture p 10,20 200x100 from 0,0 100x50"},
      {"stretched", Bounds(10, 20, 40, 40), true, false, "picture p 10,20 40x40 from 0,0 100x50"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* image = Add<TCGImage>(FScene, c.Bounds);
    image->SetStretch(c.Stretch);
    image->SetProportional(c.Proportional);
    image->SetPicture(new TRecordingPicture("p", 100, 50));
    const TLines drawn = Frame();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), c.Drawn), 1);
    // Without this the picture would be drawn again in the next case's frame.
    delete image;
  }
}

TEST_F(LeafTest, ReplacingAPictureReleasesTheOldOneOnlyWhenItWasDrawn) {
  auto* image = Add<TCGImage>(FScene, Bounds(0, 0, 50, 50));
  image->SetPicture(new TRecordingPicture("never drawn", 10, 10));
  image->SetPicture(new TRecordingPicture("drawn", 10, 10));
  // A picture that was never drawn has nothing in the backend, so nothing waits to be freed.
  EXPECT_EQ(FScene->PendingFreeContextCount(), 0u);
  Frame();
  image->SetPicture(new TRecordingPicture("next", 10, 10));
  // A drawn picture is queued on the scene rather than freed at once; the log shows no free until
  // the next frame works the queue off.
  EXPECT_EQ(FScene->PendingFreeContextCount(), 1u);
  EXPECT_EQ(TestLog().Starting("free"), TLines{});
  const TLines drawn = Frame();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "free drawn"), 1);
}

TEST_F(LeafTest, AnOwnerDrawnControlPaintsFreesAndAnnouncesItsEnd) {
  auto* custom = Add<TCGCustom>(FScene, Bounds(0, 0, 10, 10));
  custom->OnPaint = [&](TObject* Sender) { TestLog().Add(Sender == custom ? "paint custom" : "paint other"); };
  custom->OnFreeContext = [](TObject*) { TestLog().Add("free custom"); };
  custom->OnDestroy = [](TObject*) { TestLog().Add("destroy custom"); };
  // The whole log of the frame is compared, so an extra call would fail here too, not just a
  // missing one.
  EXPECT_EQ(Frame(), (TLines{"activate", "viewport 0,0 640x480", "clear 0 FFFFFF", "paint custom", "deactivate"}));
  TestLog().Clear();
  FScene->DoFreeContext();
  EXPECT_EQ(TestLog().Starting("free"), TLines{"free custom"});
  delete custom;
  EXPECT_EQ(TestLog().Starting("destroy custom"), TLines{"destroy custom"});
}

TEST_F(LeafTest, TheHintOfTheControlUnderTheMouseShowsInItsAutoHintControl) {
  auto* hint = Add<TLoggingControl>(FScene, Bounds(0, 400, 100, 20), "hint");
  auto* source = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "source");
  source->SetHint("Shows the way");
  source->SetAutoHint(hint);
  FPlatform.MouseMove(Window(), {10, 10});
  Pump();
  EXPECT_EQ(hint->Text(), "Shows the way");
  FPlatform.MouseMove(Window(), {300, 300});
  Pump();
  // Leaving the source empties the hint control instead of keeping the last hint.
  EXPECT_EQ(hint->Text(), "");
}

TEST_F(LeafTest, AControlFollowsItsContainersFontUntilGivenItsOwn) {
  auto* font = MakeFont();
  auto* other = MakeFont();
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 100, 100));
  panel->SetFontGenerator(font);
  auto* label = Add<TCGLabel>(panel, Bounds(0, 0, 50, 20));
  EXPECT_EQ(label->Font(), font);
  label->SetFontGenerator(other);
  // Giving a control its own font clears ParentFont, which is why the panel's next change passes
  // it by.
  EXPECT_FALSE(label->ParentFont());
  panel->SetFontGenerator(MakeFont());
  EXPECT_EQ(label->Font(), other);
  label->SetParentFont(true);
  // Following again takes the panel's present font, not the one the label started with.
  EXPECT_EQ(label->Font(), panel->Font());
  EXPECT_TRUE(label->ParentFont());
  // A control on the scene itself takes the scene's font.
  FScene->SetFontGenerator(font);
  auto* top = Add<TCGLabel>(FScene, Bounds(0, 0, 50, 20));
  EXPECT_EQ(top->Font(), font);
}

TEST_F(LeafTest, FocusFollowsClicksAndSetFocusAndIsLostWithVisibilityOrEnabling) {
  auto* frame = Add<TCGPanel>(FScene, Bounds(0, 0, 300, 300));
  auto* edit = Add<TCGEdit>(frame, Bounds(10, 10, 100, 20));
  auto* other = Add<TCGEdit>(frame, Bounds(10, 50, 100, 20));
  Click({20, 15});
  EXPECT_EQ(FScene->KeyControl(), edit);
  EXPECT_TRUE(edit->IsFocused());
  Click({200, 200});  // a click elsewhere keeps it
  EXPECT_EQ(FScene->KeyControl(), edit);
  // Hiding the container takes the focus from the edit inside it, and showing it again does not
  // give it back.
  frame->Hide();
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  frame->Show();
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  other->SetEnabled(false);
  other->SetFocus();  // only the containers above count
  // SetFocus does not ask whether the control itself is enabled, so a disabled edit can take the
  // focus here. Disabling it while it has the focus does take the focus away.
  EXPECT_EQ(FScene->KeyControl(), other);
  other->SetEnabled(true);
  other->SetFocus();
  other->SetEnabled(false);
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  Click({20, 55});  // a disabled control hears no clicks
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  edit->SetFocus();
  // A disabled container drops the focus inside it and makes later SetFocus calls do nothing.
  frame->SetEnabled(false);
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  EXPECT_FALSE(edit->CanFocus());
  edit->SetFocus();
  EXPECT_EQ(FScene->KeyControl(), nullptr);
}

TEST_F(LeafTest, KeyEventsOfAnInputControlFireAfterItsOwnHandling) {
  auto* edit = Add<TCGEdit>(FScene, Bounds(10, 10, 100, 20));
  edit->SetFontGenerator(MakeFont());
  // The key is passed by reference and inserted after the handler returns, so replacing 'a' puts
  // "b" into the text.
  edit->OnKeyPress = [](TObject*, char16_t& Key) {
    if (Key == u'a') Key = u'b';
  };
  edit->OnKeyDown = [](TObject*, std::uint16_t& Key, TShiftState) { TestLog().Add("keydown " + std::to_string(Key)); };
  edit->SetFocus();
  FPlatform.Type(Window(), "a");
  FPlatform.KeyDown(Window(), VK_HOME);
  Pump();
  EXPECT_EQ(edit->Text(), "b");  // the event may change the character
  // Typing the character logs no key down; the one entry is VK_HOME, 36, which also puts the caret
  // at 0.
  EXPECT_EQ(TestLog().Starting("keydown"), TLines{"keydown 36"});
  EXPECT_EQ(edit->SelStart(), 0);
}
