// Designed frames: layouts in C++ built base class first after construction, references to
// the main window's components, handlers bound by member; the frame's context event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGFrame.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "tests/support/TestSupport.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

namespace {

// DesignLayout is not virtual and does not call its base's version. CreateFrame runs one per class
// level, base first, on a finished object, which is why virtual calls inside it reach the final
// class.
class TBaseScreen : public TCGFrame {
public:
  using inherited = TCGFrame;
  using TCGFrame::TCGFrame;

  void DesignLayout() {
    TestLog().Add("layout base");
    FHeader = Design<TCGPanel>("Header", this);
    FHeader->SetAlign(alTop);
    // A virtual of the final class already answers while the base's layout runs.
    FHeader->SetHeight(HeaderHeight());
    // The part before the dot names a global component and the rest a component it owns, so fMain
    // must be registered and filled before the frame is created.
    FHeader->SetBorder(DesignReference<TCGBorderTemplate>("fMain.BorderThin"));
    FOk = Design<TCGButton>("ButtonOk", FHeader);
    FOk->SetBounds(10, 5, 80, 20);
    FOk->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.FontNormal"));
    // OkClick is virtual, so the handler bound here through the base class still ends in the
    // override of a derived screen.
    FOk->OnClick = Handler(&TBaseScreen::OkClick);
  }

  virtual std::int32_t HeaderHeight() const { return 30; }
  virtual void OkClick(TObject* Sender) { TestLog().Add("base ok"); }

  TCGPanel* FHeader = nullptr;
  TCGButton* FOk = nullptr;
};

class TDerivedScreen : public TBaseScreen {
public:
  using inherited = TBaseScreen;
  using TBaseScreen::TBaseScreen;

  void DesignLayout() {
    TestLog().Add("layout derived");
    // A name without a dot is looked up in the frame itself. Header exists by now only because the
    // base layout has already run.
    FTitle = Design<TCGLabel>("Title", DesignReference<TCGPanel>("Header"));
    FTitle->SetCaption("Title");
    FTitle->OnClick = Handler(&TDerivedScreen::TitleClick);
  }

  std::int32_t HeaderHeight() const override { return 50; }
  // Checks the sender as well, so the test sees that the click came from the button itself.
  void OkClick(TObject* Sender) override { TestLog().Add(Sender == FOk ? "derived ok" : "derived ok from elsewhere"); }
  void TitleClick(TObject*) { TestLog().Add("title"); }

  TCGLabel* FTitle = nullptr;
};

// A frame class that adds nothing of its own.
class TNoLayoutScreen : public TBaseScreen {
public:
  using inherited = TBaseScreen;
  using TBaseScreen::TBaseScreen;
};

// The two names differ only in case and therefore clash. The second Design raises after the first
// panel has already been made, leaving a partly built frame to clean up.
class TDuplicateScreen : public TCGFrame {
public:
  using inherited = TCGFrame;
  using TCGFrame::TCGFrame;
  void DesignLayout() {
    Design<TCGPanel>("Twice", this);
    Design<TCGPanel>("twice", this);
  }
};

// Here fMain is found but has no component of that name, so the reference raises during the
// layout.
class TBrokenReferenceScreen : public TCGFrame {
public:
  using inherited = TCGFrame;
  using TCGFrame::TCGFrame;
  void DesignLayout() { DesignReference<TCGFontGenerator>("fMain.Missing"); }
};

}  // namespace

// Supplies the references that the screens resolve by name. FMain belongs to FRoot, and the font
// and the border template belong to FMain.
class FrameTest : public TSceneTest {
protected:
  FrameTest() {
    // The main window: a global component that owns the fonts and templates screens use.
    FMain = new TComponent(FRoot.get());
    FMain->SetName("fMain");
    RegisterGlobalComponent(FMain);
    auto* font = new TCGFontGenerator(FMain);
    font->SetName("FontNormal");
    font->SetScene(FScene);
    auto* border = new TCGBorderTemplate(FMain);
    border->SetName("BorderThin");
    border->SetScene(FScene);
    border->SetBorderSize(1);
  }

  TComponent* FMain;
};

TEST_F(FrameTest, ATwoLevelFrameBuildsItsBaseLayoutFirstWithTheFinalClassInPlace) {
  auto* screen = CreateFrame<TDerivedScreen>(FRoot.get());
  EXPECT_EQ(TestLog().Starting("layout"), (TLines{"layout base", "layout derived"}));
  EXPECT_EQ(screen->FTitle->Parent(), screen->FHeader);
  // The base layout set this height, yet it is the derived class's 50 and not the base's 30.
  EXPECT_EQ(screen->FHeader->Height(), 50);
  EXPECT_EQ(screen->FHeader->Padding().Left(), 1);  // the border template of the main window
  EXPECT_EQ(screen->FOk->Font(), FMain->FindComponent("FontNormal"));
  EXPECT_EQ(screen->FindComponent("buttonok"), screen->FOk);
  screen->SetBounds(0, 0, 400, 300);
  screen->SetScene(FScene);
  EXPECT_EQ(screen->Parent(), FScene);
  EXPECT_EQ(screen->FHeader->Width(), 400);  // aligned once the layout is done
  // The button covers x from 10 to 90 and y from 5 to 25 in the header at the top left, so this
  // point hits it.
  Click({20, 10});
  EXPECT_EQ(TestLog().Starting("derived"), TLines{"derived ok"});
}

TEST_F(FrameTest, AFrameClassWithoutItsOwnLayoutIsRefused) {
  // Taken before the failing calls, since a frame that CreateFrame abandoned without destroying it
  // would stay among FRoot's components and raise the count.
  const int components = FRoot->ComponentCount();
  EXPECT_RAISES_MSG(CreateFrame<TNoLayoutScreen>(FRoot.get()), EResNotFound, "Resource TNoLayoutScreen not found");
  EXPECT_EQ(FRoot->ComponentCount(), components);  // nothing half-built is left behind
  EXPECT_RAISES_MSG(CreateFrame<TDuplicateScreen>(FRoot.get()), EInvalidOperation,
                    "A component named twice already exists");
  EXPECT_RAISES_MSG(CreateFrame<TBrokenReferenceScreen>(FRoot.get()), EInvalidOperation,
                    "Component fMain.Missing not found");
  EXPECT_EQ(FRoot->ComponentCount(), components);
  // The plain frame needs no layout.
  delete CreateFrame<TCGFrame>(FRoot.get());
}

TEST_F(FrameTest, AGlobalComponentLeavesTheListWhenDestroyed) {
  EXPECT_EQ(FindGlobalComponent("FMAIN"), FMain);
  delete FMain;
  // Destruction has to remove the entry itself; otherwise the lookup would go through a pointer to
  // a deleted component.
  EXPECT_EQ(FindGlobalComponent("fMain"), nullptr);
}

// Two frames are painted after the first move, yet the event comes once. Moving the frame into a
// panel on the same scene counts as a new move and brings exactly one more call.
TEST_F(FrameTest, TheContextEventFiresAtTheFirstDrawingAfterEachMoveOntoADrawingScene) {
  auto* frame = new TCGFrame(FRoot.get());
  frame->SetBounds(0, 0, 100, 100);
  frame->OnCreateContext = [](TObject*) { TestLog().Add("frame context"); };
  frame->SetParent(FScene);
  EXPECT_EQ(TestLog().Starting("frame"), TLines{});  // not at the move
  FScene->Invalidate();
  Pump();
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TestLog().Starting("frame"), TLines{"frame context"});
  auto* panel = Add<TCGPanel>(FScene, Bounds(200, 0, 100, 100));
  frame->SetParent(panel);
  // The frame was given only a parent; its scene is that of the panel it now sits on.
  EXPECT_EQ(frame->GetScene(), FScene);
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TestLog().Starting("frame"), (TLines{"frame context", "frame context"}));

  // A scene whose window and context do not exist yet: no call.
  TestLog().Clear();
  auto* later = new TCGScene(FRoot.get());
  later->SetBounds(0, 0, 100, 100);
  auto* early = new TCGFrame(FRoot.get());
  early->OnCreateContext = [](TObject*) { TestLog().Add("early context"); };
  early->SetScene(later);
  EXPECT_EQ(early->Parent(), later);
  // Creates the window only after the frame was placed, so the move happened while the scene could
  // not draw, and the later Paint does not make up for the event.
  later->HandleNeeded();
  later->Paint();
  EXPECT_EQ(TestLog().Starting("early"), TLines{});
}

// The refusal has to come before anything is changed: after the exception the frame has neither a
// parent nor a scene. The message names the rejected parent's class.
TEST_F(FrameTest, AFrameGoesOnlyOnTheToolkitsContainers) {
  auto* frame = new TCGFrame(FRoot.get());
  auto* foreign = new TForeignBox(FRoot.get());
  EXPECT_RAISES_MSG(frame->SetParent(foreign), EInvalidOperation,
                    "TCGFrame can be placed only on TCGScene or Custom Graphic containers: TForeignBox");
  EXPECT_EQ(frame->Parent(), nullptr);
  EXPECT_EQ(frame->GetScene(), nullptr);
}
