// Font components and text objects: lazy rebuilds, layout, measuring, release through the
// scene, and what users hear when a font changes or goes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

namespace {

// A text control that logs the font messages it hears.
class TFontUser : public TControlWithFont {
public:
  TFontUser(TComponent* AOwner, std::string AName) : TControlWithFont(AOwner) { SetName(std::move(AName)); }
  // The message is logged before the base class handles it, and WParam is kept because the tests
  // tell two events apart by it: 0 follows a backend's report of new glyphs, 1 follows SetFont.
  void Dispatch(TMessage& AMessage) override {
    if (AMessage.Msg == CM_FONTGENERATORCHANGED)
      TestLog().Add(Name() + " font changed " + std::to_string(AMessage.WParam));
    TControlWithFont::Dispatch(AMessage);
  }

protected:
  // Draws nothing, so this control's only entries in the log are the font messages.
  void DoRender(TCGContextBase*, const TRect&) override {}
};

}  // namespace

// Every test starts with its own font component in FFont. Sizes expected below come from the fake
// backend, which measures 8 units per character and 16 per line, so "abc" is 24 by 16.
class FontTest : public TSceneTest {
protected:
  FontTest() : FFont(MakeFont()) {}

  // Returns a text whose backend object already exists, because InitContext has run. Its change
  // flags are empty at that point, so whatever LastChanging reports later was caused by the test
  // itself.
  std::unique_ptr<TTextObjectBase> DrawnText(const std::string& AText) {
    std::unique_ptr<TTextObjectBase> text = FFont->GenerateText();
    text->SetText(AText);
    text->InitContext();
    return text;
  }

  TCGFontGenerator* FFont;
};

// Setters only record a flag; the work waits for the next InitContext. That call replaces the
// backend object for anything affecting shape or position, while a colour is passed on to the
// existing object.
TEST_F(FontTest, OnlyAColourChangeKeepsTheBackendTextEveryOtherChangeBuildsANewOne) {
  struct TCase {
    const char* Name;
    std::function<void(TTextObjectBase&)> Change;
    TChangedFlag Flag;
  };
  const std::vector<TCase> cases = {
      {"text", [](TTextObjectBase& T) { T.SetText("other"); }, cfText},
      {"alignment", [](TTextObjectBase& T) { T.SetAlignment(taCenter); }, cfAlignment},
      {"layout", [](TTextObjectBase& T) { T.SetLayout(tlBottom); }, cfLayout},
      {"word wrap", [](TTextObjectBase& T) { T.SetWordWrap(true); }, cfWordWrap},
      {"height", [](TTextObjectBase& T) { T.SetMaxHeight(40); }, cfMaxHeight},
      {"width", [](TTextObjectBase& T) { T.SetMaxWidth(40); }, cfMaxWidth},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TTextObjectBase> text = DrawnText("abc");
    // Without this reference the old object could be destroyed and a new one allocated at the same
    // address, which would make the pointer comparison below meaningless.
    const TRef<TSimple2DText> before(text->PreparedObject());  // kept, so its address stays its own
    c.Change(*text);
    // The whole set is compared, so a setter that raised a second flag besides its own would fail
    // here too.
    EXPECT_EQ(text->LastChanging(), TChangedFlags{c.Flag});
    TestLog().Clear();
    text->InitContext();
    EXPECT_NE(text->PreparedObject(), before.Get());
    // The entry names the old content even in the case that sets the text to "other", since it is
    // the replaced object that is released.
    EXPECT_EQ(TestLog().Starting("free text"), TLines{"free text 'abc'"});
    EXPECT_TRUE(text->LastChanging().Empty());
  }
  std::unique_ptr<TTextObjectBase> text = DrawnText("abc");
  TSimple2DText* before = text->PreparedObject();
  text->SetColor(clRed);
  EXPECT_EQ(text->LastChanging(), TChangedFlags{cfColor});
  text->InitContext();
  EXPECT_EQ(text->PreparedObject(), before);
  // The new colour is read from the backend object itself, which shows that InitContext handed it
  // over and did not merely clear the flag.
  EXPECT_EQ(before->GetColor(), clRed);
}

// Setters compare with the current value first. An unchanged value raises no flag, so neither the
// backend text nor the measured size is thrown away.
TEST_F(FontTest, SettingAValueAgainChangesNothing) {
  std::unique_ptr<TTextObjectBase> text = DrawnText("abc");
  EXPECT_EQ(text->CalculateSize(), TPoint(24, 16));
  text->SetText("abc");
  text->SetColor(text->Color());
  text->SetMaxWidth(text->MaxWidth());
  EXPECT_TRUE(text->LastChanging().Empty());
  // The size comes from the cache: a backend that would now answer otherwise is not asked.
  Backend(*FFont).SizesReady = false;
  EXPECT_EQ(text->CalculateSize(), TPoint(24, 16));
}

// The vertical offset is the spare height, MaxHeight minus the line height of 16, added to the y
// of 10. With 40 there are 24 to spare: centred adds 12 and gives 22, bottom adds all 24 and gives
// 34. With 15 the spare height is -1, so bottom moves the text up to 9.
TEST_F(FontTest, TheLayoutPlacesTheTextWithinItsMaximumHeight) {
  struct TCase {
    TTextLayout Layout;
    std::int32_t MaxHeight;
    std::string Drawn;
  };
  const std::vector<TCase> cases = {
      {tlTop, 40, "text 'abc' 5,10"},
      {tlCenter, 40, "text 'abc' 5,22"},
      {tlBottom, 40, "text 'abc' 5,34"},
      {tlCenter, 15, "text 'abc' 5,10"},  // (15 - 16) div 2 rounds toward zero
      {tlBottom, 15, "text 'abc' 5,9"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TTextObjectBase> text = FFont->GenerateText();
    text->SetText("abc");
    text->SetLayout(c.Layout);
    text->SetMaxHeight(c.MaxHeight);
    text->InitContext();
    // Entries returns the whole log, so anything written while the text was prepared must go
    // before Render is called.
    TestLog().Clear();
    text->Render(5, 10);
    EXPECT_EQ(TestLog().Entries(), TLines{c.Drawn});
  }
}

TEST_F(FontTest, ASizeThatCannotBeMeasuredYetIsAskedAgain) {
  auto* lonely = new TCGFontGenerator(FRoot.get());  // no scene, so no rendering context
  std::unique_ptr<TTextObjectBase> text = lonely->GenerateText();
  text->SetText("abcd");
  // A zero size stands for "not measurable yet" and must not be cached. No setter is called on the
  // text before the next measurement, so a kept zero would still be returned there.
  EXPECT_EQ(text->CalculateSize(), TPoint(0, 0));
  lonely->SetScene(FScene);
  EXPECT_EQ(text->CalculateSize(), TPoint(32, 16));
  // Glyphs still being prepared: the answer is used but not kept.
  std::unique_ptr<TTextObjectBase> pending = FFont->GenerateText();
  pending->SetText("ab");
  Backend(*FFont).SizesReady = false;
  EXPECT_EQ(pending->CalculateSize(), TPoint(16, 16));
  pending->SetText("abc");
  Backend(*FFont).SizesReady = true;
  EXPECT_EQ(pending->CalculateSize(), TPoint(24, 16));
}

// The backend text is not released on the spot when its owner goes outside a frame. It is queued
// on the scene and released by the next frame, hence the count of one before Pump and the log
// entry only after it.
TEST_F(FontTest, ADestroyedTextReleasesItsBackendTextInsideTheNextFrame) {
  std::unique_ptr<TTextObjectBase> text = DrawnText("gone");
  TestLog().Clear();
  text.reset();
  EXPECT_TRUE(TestLog().Starting("free text").empty());
  EXPECT_EQ(FScene->PendingFreeContextCount(), 1u);
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TestLog().Starting("free text"), TLines{"free text 'gone'"});
  // After the context went nothing is queued: the backend objects went with it.
  std::unique_ptr<TTextObjectBase> late = DrawnText("late");
  // Dropping the context first means the text has no backend object left to hand over, so
  // destroying it must add nothing to the queue.
  FScene->DoFreeContext();
  late.reset();
  EXPECT_EQ(FScene->PendingFreeContextCount(), 0u);
}

TEST_F(FontTest, ATextDisposedThroughTheSceneGoesAtTheEndOfTheFrame) {
  std::unique_ptr<TTextObjectBase> text = DrawnText("queued");
  const int alive = LiveDrawables();
  // Takes over the caller's pointer and empties it, while the backend object stays counted as
  // alive until the frame has run.
  FreeTextObject(text, FScene);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(LiveDrawables(), alive);
  TestLog().Clear();
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TestLog().Starting("free text"), TLines{"free text 'queued'"});
  EXPECT_EQ(LiveDrawables(), alive - 1);
  std::unique_ptr<TTextObjectBase> without = DrawnText("at once");
  FreeTextObject(without, nullptr);
  EXPECT_EQ(without, nullptr);
}

TEST_F(FontTest, UsersHearNewGlyphsAndFontChanges) {
  auto* user = Add<TFontUser>(FScene, Bounds(0, 0, 10, 10), "user");
  user->SetFontGenerator(FFont);
  Settle();
  // Calls the hook by hand, as a backend would once new glyphs are ready. Users hear it with 0 and
  // the window is marked for redrawing.
  Backend(*FFont).NeedRefresh(nullptr);
  EXPECT_TRUE(Window().Invalidated());
  TFont bigger = FFont->Font();
  bigger.SetHeight(-20);
  FFont->SetFont(bigger);
  EXPECT_EQ(TestLog().Starting("user"), (TLines{"user font changed 0", "user font changed 1"}));
  EXPECT_EQ(FFont->Font().Height(), -20);
}

// The cases build on each other: each one changes the font left by the case before, so the style
// case still has the face set earlier. Every change sends users one message with 1, but only a
// colour change keeps the backend.
TEST_F(FontTest, ANewFaceOrSizeReplacesTheBackendAndOnlyTheNewOnesGlyphsAreHeard) {
  auto* user = Add<TFontUser>(FScene, Bounds(0, 0, 10, 10), "user");
  user->SetFontGenerator(FFont);
  Settle();
  struct TCase {
    const char* Name;
    std::function<void(TFont&)> Change;
    bool NewBackend;
  };
  const std::vector<TCase> cases = {
      {"height", [](TFont& F) { F.SetHeight(-20); }, true},
      {"size", [](TFont& F) { F.SetSize(F.Size() * 8 / 10); }, true},
      {"face", [](TFont& F) { F.SetName("DejaVu Sans"); }, true},
      {"style", [](TFont& F) { F.SetStyle({fsBold}); }, true},
      {"colour", [](TFont& F) { F.SetColor(clRed); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestLog().Clear();
    // This pointer may be used only until the Paint at the end of the loop, after which the
    // replaced backend can be gone.
    TFakeFontGenerator* old = &Backend(*FFont);
    const int frees = TFakeFontGenerator::ContextFrees;
    TFont changed = FFont->Font();
    c.Change(changed);
    FFont->SetFont(changed);
    TFakeFontGenerator& now = Backend(*FFont);
    EXPECT_EQ(&now != old, c.NewBackend);
    EXPECT_TRUE(now.Font.SameAs(c.NewBackend ? changed : old->Font)) << "made from the new description";
    EXPECT_EQ(TestLog().Starting("user"), TLines{"user font changed 1"});
    if (!c.NewBackend) continue;
    // The replaced backend lives until its rendering objects go inside the next frame.
    EXPECT_FALSE(old->NeedRefresh) << "the replaced backend's glyphs are no news";
    ASSERT_TRUE(now.NeedRefresh) << "the new one builds its glyphs at once";
    now.NeedRefresh(nullptr);
    EXPECT_EQ(TestLog().Starting("user"), (TLines{"user font changed 1", "user font changed 0"}));
    FScene->Paint();
    // Exactly one more release: the replaced backend's, not the new one's.
    EXPECT_EQ(TFakeFontGenerator::ContextFrees, frees + 1);
  }
}

TEST_F(FontTest, WithoutABackendClassTheFontSaysSo) {
  // The default class is taken away before the component is constructed. Registering classes
  // afterwards does not reach this font, which still raises until it is given a class of its own.
  SetDefaultFontGeneratorClass(nullptr);
  auto* font = new TCGFontGenerator(FRoot.get());
  RegisterRecordingClasses();
  EXPECT_RAISES_MSG(font->LineHeight(), EInvalidOperation, "No font generator class is registered");
  font->SetFontGeneratorClass(&FontGeneratorClassOf<TFakeFontGenerator>);
  EXPECT_EQ(font->LineHeight(), 16);
}

// Covers the ways to hold a font: set on a container, inherited through a nested one, set on a
// control directly, and used by a text object that outlives it. Each must let go when the font is
// deleted.
TEST_F(FontTest, ADestroyedFontIsDroppedByContainersAndControlsAndItsTextsTurnInvalid) {
  auto* own = MakeFont();
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 100, 100));
  panel->SetFontGenerator(own);
  auto* inner = Add<TCGPanel>(panel, Bounds(0, 0, 50, 50));
  auto* inherits = Add<TFontUser>(inner, Bounds(0, 0, 10, 10), "inherits");
  auto* chosen = Add<TFontUser>(FScene, Bounds(0, 0, 10, 10), "chosen");
  chosen->SetFontGenerator(own);
  auto* button = Add<TCGButton>(FScene, Bounds(20, 0, 40, 20));
  button->SetFontGenerator(own);
  button->SetText("ok");
  ASSERT_EQ(inner->Font(), own);
  ASSERT_EQ(inherits->Font(), own);
  std::unique_ptr<TTextObjectBase> text = own->GenerateText();
  delete own;
  EXPECT_EQ(panel->Font(), nullptr);
  EXPECT_EQ(inner->Font(), nullptr);
  EXPECT_EQ(inherits->Font(), nullptr);
  EXPECT_TRUE(inherits->ParentFont());  // still follows its container
  EXPECT_EQ(chosen->Font(), nullptr);
  EXPECT_FALSE(chosen->ParentFont());
  EXPECT_TRUE(text->IsInvalid());
  // An invalid text answers with a zero size and does not ask the backend that went with its font.
  EXPECT_EQ(text->CalculateSize(), TPoint(0, 0));
  FScene->Invalidate();
  Pump();  // the button draws nothing without a font, and nothing dangles
  // The new font reaches the control through two levels, panel and inner, because losing the old
  // one did not switch off ParentFont.
  panel->SetFontGenerator(FFont);
  EXPECT_EQ(inherits->Font(), FFont);
}

TEST_F(FontTest, DestroyedComponentsLeaveTheScenesContextSubscribers) {
  // Asking for a line height creates the backend. Doing so for FFont before counting keeps its
  // subscription out of the difference measured below.
  FFont->LineHeight();
  const std::size_t before = FScene->ContextSubscriberCount();
  auto* font = MakeFont();
  font->LineHeight();  // the backend exists
  EXPECT_EQ(FScene->ContextSubscriberCount(), before + 1);
  const int frees = TFakeFontGenerator::ContextFrees;
  delete font;
  EXPECT_EQ(FScene->ContextSubscriberCount(), before);
  // Its backend's rendering objects go inside the next frame.
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TFakeFontGenerator::ContextFrees, frees + 1);
  FScene->DoFreeContext();  // tells only the components still alive
  // One release came from the deleted font in the frame above, the other from FFont, the one still
  // subscribed. A deleted font left in the list would be called here through a dangling pointer.
  EXPECT_EQ(TFakeFontGenerator::ContextFrees, frees + 1 + 1);
}
