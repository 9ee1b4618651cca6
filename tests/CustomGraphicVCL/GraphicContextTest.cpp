// Drawing abstractions: the clip stack, colours, text positions, counted drawables, registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGraphicVCL/GraphicContext.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

namespace {

// A context that only records its clip calls.
class TClipContext : public TCGContextBase {
public:
  void SetScissor(const TScissorRect& R) override { Log.push_back(R); }
  void DoScissorActive(bool IsActive) override { Active.push_back(IsActive); }
  std::vector<TScissorRect> Log;
  std::vector<bool> Active;
};

}  // namespace

// The four numbers of a box are left, bottom, width and height, and the cut is made on the edges.
// Pushing {50, 50, 200, 200} over {10, 10, 100, 100} gives a right edge of min(250, 110) = 110 and
// so a width of 60. A box that misses the active one keeps its corner but gets size zero.
TEST(ScissorStack, APushedBoxIsCutToTheActiveOne) {
  struct TCase {
    TScissorRect Pushed, Expected;
  } cases[] = {
      {{0, 0, 500, 500}, {10, 10, 100, 100}},
      {{50, 50, 200, 200}, {50, 50, 60, 60}},
      {{200, 200, 10, 10}, {200, 200, 0, 0}},
      {{0, 50, 60, 500}, {10, 50, 50, 60}},
  };
  for (const auto& c : cases) {
    TClipContext context;
    context.PushScissor({10, 10, 100, 100});
    context.PushScissor(c.Pushed);
    EXPECT_EQ(context.Log.back(), c.Expected);
    EXPECT_EQ(context.ScissorList().back(), c.Expected);
    EXPECT_EQ(context.Active, std::vector<bool>{true});  // switched on once
  }
}

TEST(ScissorStack, PoppingReappliesTheNewTopAndTheLastPopSwitchesClippingOff) {
  TClipContext context;
  context.PushScissor({10, 10, 100, 100});
  context.PushNewScissor({0, 0, 500, 500});  // not cut
  EXPECT_EQ(context.Log.back(), (TScissorRect{0, 0, 500, 500}));
  context.PopScissor();
  EXPECT_EQ(context.Log.back(), (TScissorRect{10, 10, 100, 100}));
  EXPECT_EQ(context.Active, std::vector<bool>{true});
  // One box is still on the stack here, so deactivating must fail; popping one box too many fails
  // as well.
  EXPECT_RAISES_MSG(context.Deactivate(), Exception, "Have active scissor");
  context.PopScissor();
  EXPECT_EQ(context.Active, (std::vector<bool>{true, false}));
  EXPECT_RAISES_MSG(context.PopScissor(), Exception, "No active scissor");
  EXPECT_NO_THROW(context.Deactivate());
}

TEST(ScissorRect, TurnsATopLeftRectangleIntoABottomLeftBox) {
  const TRect r = Bounds(10, 20, 30, 40);
  // The rectangle ends at 20 + 40 = 60 from the top, so in a window 480 high its lower edge lies
  // 420 above the bottom.
  EXPECT_EQ(TScissorRect::Create(r, 480 - r.Bottom), (TScissorRect{10, 420, 30, 40}));
}

TEST(Color4f, ConvertsBothWaysRoundingHalvesToEven) {
  EXPECT_EQ(TColor4f::Create(clRed), (TColor4f{1, 0, 0, 1}));
  EXPECT_EQ(static_cast<TColor>(TColor4f{0.5f, 0.5f, 0.5f, 1}), 0x808080);  // 127.5 -> 128
  EXPECT_EQ(TColor4f::Create(clWindow), (TColor4f{1, 1, 1, 1}));  // a system colour, resolved
  EXPECT_EQ(TColor4f::Create(0x336699, 2.5f).Alpha, 2.5f);         // not clamped
  EXPECT_EQ(static_cast<TColor>(TColor4f::Create(0x336699)), 0x336699);
}

TEST(TextPosition, ComparesCharacterLineAndPlaceNotPixels) {
  const TTextPosition a{3, 1, 2, 10, 20};
  // The pixel pair 10, 20 against 99, 99 makes no difference; a change in the first or second
  // number does.
  EXPECT_TRUE(a == (TTextPosition{3, 1, 2, 99, 99}));
  EXPECT_TRUE(a != (TTextPosition{4, 1, 2, 10, 20}));
  EXPECT_TRUE(a != (TTextPosition{3, 0, 2, 10, 20}));
}

// The object counts its InitContext calls: two calls create the backend object once, and it takes
// two FreeContext calls to free it. The first of them must leave no entry.
TEST(Drawables, BackendObjectsLiveFromTheFirstInitToTheLastFree) {
  TestLog().Clear();
  TRef<TRecordingFigure> figure = MakeRef<TRecordingFigure>("fig");
  figure->InitContext();
  figure->InitContext();
  figure->FreeContext(nullptr);
  EXPECT_EQ(TestLog().Entries(), std::vector<std::string>{"init fig"});
  figure->FreeContext(nullptr);
  EXPECT_EQ(TestLog().Entries(), (std::vector<std::string>{"init fig", "free fig"}));
}

TEST(Drawables, TheLastReleaseFreesTheObject) {
  const int before = LiveDrawables();
  auto* figure = new TRecordingFigure("fig");
  // The raw pointer holds this reference itself. The TRef below adds a second one and drops it at
  // the end of its block, so the object survives with a count of one.
  figure->Reference();
  {
    TRef<TRecordingFigure> shared(figure);
    EXPECT_EQ(figure->RefCount(), 2);
  }
  EXPECT_EQ(LiveDrawables(), before + 1);
  figure->InitContext();
  // This balances the InitContext above and gives up the last reference, so figure must not be
  // used afterwards.
  figure->FreeContextAndRelease(nullptr);
  EXPECT_EQ(LiveDrawables(), before);
}

TEST(Drawables, SizedDrawingUsesTheOwnSizeAndPicturesStretchWhole) {
  TestLog().Clear();
  TRef<TRecordingFigure> figure = MakeRef<TRecordingFigure>("fig");
  figure->DrawWithSize({5, 6}, {7, 8});
  TRef<TRecordingPicture> picture = MakeRef<TRecordingPicture>("pic", 32, 16);
  picture->Draw(1, 2);
  picture->DrawWithSize({3, 4}, {100, 50});
  EXPECT_EQ(TestLog().Entries(), (std::vector<std::string>{"draw fig 5,6 7x8", "picture pic 1,2 32x16 from 0,0 32x16",
                                                           "picture pic 3,4 100x50 from 0,0 32x16"}));
}

namespace {

// Records the corner order of a figure.
class TCornerFigure : public TGeneric2DObject {
public:
  void InnerInitContext() override {}
  void InnerFreeContext(TCGContextBase*) override {}
  void ActualizeContext() override {}
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override { Points.assign(APonts.begin(), APonts.end()); }
  std::vector<TPoint> Points;
};

}  // namespace

TEST(Drawables, AFigureIsFilledInTriangleStripOrder) {
  TRef<TCornerFigure> figure = MakeRef<TCornerFigure>();
  figure->DrawWithSize({0, 0}, {4, 3});
  // In a strip the second triangle reuses the last two corners: (0,0) (0,3) (4,0), then (0,3)
  // (4,0) (4,3). Walking round the edge instead would overlap the triangles and leave part of the
  // rectangle empty.
  EXPECT_EQ(figure->Points, (std::vector<TPoint>{{0, 0}, {0, 3}, {4, 0}, {4, 3}}));
}

TEST(Registry, SuppliesTheBackendsClassesOrTheAbstractBase) {
  // The registered classes are shared by the whole process, so they are cleared first; otherwise
  // the result would depend on which tests ran before.
  SetContextClass(nullptr);
  SetSolidBrushClass(nullptr);
  SetDefaultFontGeneratorClass(nullptr);
  auto base = GetContextClass()();
  EXPECT_THROW(base->Activate(), EAbstractError);
  EXPECT_THROW(base->IsContextCreated(), EAbstractError);
  EXPECT_EQ(GetFontGeneratorClass(), nullptr);
  // A missing context class yields a base object whose calls raise, a missing font class yields
  // null, and a missing brush class raises at once.
  EXPECT_THROW(GetSolidBrush(clRed, 1.0f), EInvalidOperation);

  RegisterRecordingClasses();
  EXPECT_NE(dynamic_cast<TRecordingContext*>(GetContextClass()().get()), nullptr);
  TRef<TCGSolidBrush> brush = GetSolidBrush(clBlue, 1.0f);
  EXPECT_EQ(brush->Color(), clBlue);
  EXPECT_EQ(brush->Color4f().Alpha, 1.0f);
  TFont font;
  EXPECT_EQ(GetFontGeneratorClass()(font, "1ZЯ")->GetLineHeight(), 16);
}
