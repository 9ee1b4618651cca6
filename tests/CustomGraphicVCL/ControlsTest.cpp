// The control machinery: ownership, alignment, anchors, constraints, scaling, records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/Controls.h"
#include "core/SysUtils.h"

namespace {

// A plain container and a plain control, as the machinery sees them.
class TBox : public TWinControl {
public:
  using TWinControl::TWinControl;
};

class TLeaf : public TControl {
public:
  using TControl::TControl;
  std::vector<std::string>* Log = nullptr;

protected:
  void Dispatch(TMessage& AMessage) override {
    if (Log && AMessage.Msg == CM_MOUSELEAVE && AMessage.LParam == 0) Log->push_back(Name() + " leave");
    TControl::Dispatch(AMessage);
  }
};

// AParent becomes both owner and parent, so the tests need not delete what they make. Size and
// alignment are set before the parent, so the first layout already sees them: an alTop leaf made
// 20 high keeps that height and only its width is stretched.
template <class T>
T* Make(TWinControl* AParent, const TRect& ABounds, TAlign AAlign = alNone) {
  auto* c = new T(AParent);
  c->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  c->SetAlign(AAlign);
  c->SetParent(AParent);
  return c;
}

// Records its own destruction notices.
class TWatcher : public TComponent {
public:
  using TComponent::TComponent;
  // The components in here are being destroyed. Compare the pointers, but never follow them.
  std::vector<TComponent*> Gone;

protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AOperation == opRemove) Gone.push_back(AComponent);
  }
};

}  // namespace

// The watcher is not related to the owner or to a, so it hears of the deletion only because
// FreeNotification registered it. The reference to b needs no such call in the test: it reads as
// empty once the owner has destroyed b.
TEST(Components, OwnersDestroyWhatTheyOwnAndWatchersHearOfIt) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* a = new TComponent(owner.get());
  auto* b = new TComponent(owner.get());
  TWatcher watcher(nullptr);
  a->FreeNotification(&watcher);
  TComponentRef<TComponent> refB(b);
  delete a;  // leaves its owner on its own
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(watcher.Gone, std::vector<TComponent*>{a});
  owner.reset();
  EXPECT_FALSE(refB);
}

// The leaf is owned by the box and the inner box by the outside owner, yet both have the box as
// parent and must go with it. The final count of 0 shows that the inner box also left its owner's
// list; otherwise the owner would destroy it a second time.
TEST(Components, ContainersDestroyTheirChildrenWhoeverOwnsThem) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* box = new TBox(owner.get());
  auto* leaf = Make<TLeaf>(box, Bounds(0, 0, 10, 10));
  auto* inner = new TBox(owner.get());  // owned elsewhere, parented here
  inner->SetParent(box);
  TComponentRef<TControl> refLeaf(leaf), refInner(inner);
  delete box;
  EXPECT_FALSE(refLeaf);
  EXPECT_FALSE(refInner);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

// Both the indirect cycle (a child as the parent of its own container) and the direct one are
// refused, and the refused call leaves the old parent, here none, in place.
TEST(Controls, ParentsRefuseCycles) {
  TBox outer(nullptr);
  auto* inner = Make<TBox>(&outer, Bounds(0, 0, 10, 10));
  EXPECT_THROW(outer.SetParent(inner), EInvalidOperation);
  EXPECT_THROW(outer.SetParent(&outer), EInvalidOperation);
  EXPECT_EQ(outer.Parent(), nullptr);
}

// The padding leaves 5..195 by 5..95. Top and bottom take the full width first (down to y 25 and
// up from y 85), then left and right share the height between them, and the client gets what
// remains, 35..155, whatever its own size of 1 by 1 was.
TEST(Controls, AlignedChildrenShareTheClientAreaInsideThePadding) {
  TBox box(nullptr);
  box.SetBounds(0, 0, 200, 100);
  box.Padding().SetBounds(5, 5, 5, 5);
  auto* top = Make<TLeaf>(&box, Bounds(0, 0, 10, 20), alTop);
  auto* bottom = Make<TLeaf>(&box, Bounds(0, 0, 10, 10), alBottom);
  auto* left = Make<TLeaf>(&box, Bounds(0, 0, 30, 10), alLeft);
  auto* right = Make<TLeaf>(&box, Bounds(0, 0, 40, 10), alRight);
  auto* client = Make<TLeaf>(&box, Bounds(0, 0, 1, 1), alClient);
  EXPECT_EQ(top->BoundsRect(), TRect(5, 5, 195, 25));
  EXPECT_EQ(bottom->BoundsRect(), TRect(5, 85, 195, 95));
  EXPECT_EQ(left->BoundsRect(), TRect(5, 25, 35, 85));
  EXPECT_EQ(right->BoundsRect(), TRect(155, 25, 195, 85));
  EXPECT_EQ(client->BoundsRect(), TRect(35, 25, 155, 85));

  box.SetBounds(0, 0, 300, 200);  // a resize realigns
  // The right edge is 300 - 5 - 40 = 255 and the bottom edge 200 - 5 - 10 = 185.
  EXPECT_EQ(client->BoundsRect(), TRect(35, 25, 255, 185));
  top->SetVisible(false);  // hidden children take no room
  EXPECT_EQ(client->BoundsRect(), TRect(35, 5, 255, 185));
}

TEST(Controls, MarginsKeepDistanceWhenAligningWithThem) {
  TBox box(nullptr);
  box.SetBounds(0, 0, 100, 100);
  auto* first = Make<TLeaf>(&box, Bounds(0, 0, 10, 20), alTop);
  auto* second = new TLeaf(&box);
  second->SetAlignWithMargins(true);
  second->Margins().SetBounds(1, 2, 3, 4);
  second->SetBounds(0, 50, 10, 20);
  second->SetAlign(alTop);
  second->SetParent(&box);
  EXPECT_EQ(first->BoundsRect(), TRect(0, 0, 100, 20));
  // The margins are left 1, top 2, right 3, bottom 4. The top is 20 + 2 = 22, the right edge 100 -
  // 3 = 97, and the height of 20 is kept, so the bottom lies at 42.
  EXPECT_EQ(second->BoundsRect(), TRect(1, 22, 97, 42));
}

// The box grows by 100 in width and 50 in height. A right anchor moves the control by 100 (150 to
// 250), left and right together widen it by 100 (180 to 280), and neither of them moves it by half
// (90 to 140). The bottom anchor moves it by 50 (80 to 130).
TEST(Controls, AnchorsFollowTheParentsSize) {
  TBox box(nullptr);
  box.SetBounds(0, 0, 200, 100);
  auto* right = Make<TLeaf>(&box, Bounds(150, 10, 30, 10));
  right->SetAnchors({akTop, akRight});
  auto* stretched = Make<TLeaf>(&box, Bounds(10, 30, 180, 10));
  stretched->SetAnchors({akLeft, akTop, akRight});
  auto* centred = Make<TLeaf>(&box, Bounds(90, 50, 20, 10));
  centred->SetAnchors({akTop});
  auto* bottom = Make<TLeaf>(&box, Bounds(10, 80, 20, 10));
  bottom->SetAnchors({akLeft, akBottom});
  box.SetBounds(0, 0, 300, 150);
  EXPECT_EQ(right->BoundsRect(), Bounds(250, 10, 30, 10));
  EXPECT_EQ(stretched->BoundsRect(), Bounds(10, 30, 280, 10));
  EXPECT_EQ(centred->BoundsRect(), Bounds(140, 50, 20, 10));
  EXPECT_EQ(bottom->BoundsRect(), Bounds(10, 130, 20, 10));
}

// A request for 200 is cut to 150, so 50 are lost. With only the far edge anchored the near edge
// becomes 10 + 50 = 60, with both edges anchored 10 + 25 = 35, and with only the near edge it
// stays at 10.
TEST(Controls, AContainerCutByItsConstraintsKeepsItsAnchoredEdge) {
  struct TCase {
    bool Vertical;  // the height is cut rather than the width
    TAnchors Anchors;
    TRect Expected;
  } cases[] = {
      {false, {akTop, akRight}, Bounds(60, 0, 150, 40)},          // right edge where 10 + 200 puts it
      {false, {akLeft, akTop, akRight}, Bounds(35, 0, 150, 40)},  // moved by half the cut
      {false, {akLeft, akTop}, Bounds(10, 0, 150, 40)},
      {true, {akLeft, akBottom}, Bounds(0, 60, 40, 150)},  // bottom edge where 10 + 200 puts it
      {true, {akLeft, akTop, akBottom}, Bounds(0, 35, 40, 150)},
      {true, {akLeft, akTop}, Bounds(0, 10, 40, 150)},
  };
  for (const auto& c : cases) {
    TBox parent(nullptr);
    parent.SetBounds(0, 0, 400, 400);
    // The box starts 100 long, below the maximum of 150, so setting the constraint changes nothing
    // yet and the cut comes from the SetBounds that follows.
    auto* box = Make<TBox>(&parent, c.Vertical ? Bounds(0, 10, 40, 100) : Bounds(10, 0, 100, 40));
    box->SetAnchors(c.Anchors);
    if (c.Vertical) {
      box->Constraints().SetMaxHeight(150);
      box->SetBounds(0, 10, 40, 200);
    } else {
      box->Constraints().SetMaxWidth(150);
      box->SetBounds(10, 0, 200, 40);
    }
    EXPECT_EQ(box->BoundsRect(), c.Expected) << c.Vertical << " " << c.Anchors.Bits();
  }
}

TEST(Controls, ConstraintsAndTheResizeEventLimitTheSize) {
  TBox box(nullptr);
  box.Constraints().SetMinWidth(50);
  box.Constraints().SetMaxHeight(60);
  box.SetBounds(0, 0, 10, 100);
  // The width of 10 is raised to the minimum of 50 and the height of 100 cut to the maximum of 60.
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 50, 60));
  // The handler sees a width of 200 and refuses. A refusal drops the whole request, so the height
  // stays 60 although 40 is within the constraints.
  box.OnCanResize = [](TObject*, int& w, int& h, bool& resize) { resize = w < 100; };
  box.SetBounds(0, 0, 200, 40);
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 50, 60));  // refused
  // A plain control, which is no container, obeys its constraints as well.
  TLeaf leaf(nullptr);
  leaf.Constraints().SetMaxWidth(30);
  leaf.SetBounds(0, 0, 100, 10);
  EXPECT_EQ(leaf.Width(), 30);
}

TEST(Controls, SuspendedAlignmentRunsOnceWhenResumed) {
  TBox box(nullptr);
  box.SetBounds(0, 0, 100, 100);
  auto* top = Make<TLeaf>(&box, Bounds(0, 0, 10, 10), alTop);
  int resizes = 0;
  // Attached after Make, so the layout that first stretched the leaf to 100 is not counted.
  top->OnResize = [&](TObject*) { ++resizes; };
  box.DisableAlign();
  box.DisableAlign();
  box.SetBounds(0, 0, 300, 100);
  box.SetBounds(0, 0, 200, 100);
  // DisableAlign calls nest: two of them need two EnableAlign calls, so after the first one the
  // leaf still has its old width. The width of 300 in between never reaches it, which is why only
  // one resize is counted.
  box.EnableAlign();
  EXPECT_EQ(top->Width(), 100);
  box.EnableAlign();
  EXPECT_EQ(top->Width(), 200);
  EXPECT_EQ(resizes, 1);
}

// Each edge is scaled and rounded, and the size follows from the edges. The shared edge at 16
// gives 12.8, so 13 for both leaves; the outer ones go from 5 to 4 and from 27 to 22 (21.6).
TEST(Controls, ScalingMovesEdgesSoNeighboursStillTouch) {
  TBox box(nullptr);
  box.SetBounds(0, 0, 1000, 500);
  box.Padding().SetBounds(10, 10, 10, 10);
  auto* a = Make<TLeaf>(&box, Bounds(5, 5, 11, 11));
  auto* b = Make<TLeaf>(&box, Bounds(16, 5, 11, 11));
  a->Constraints().SetMinWidth(10);
  box.ScaleBy(8, 10);
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 800, 400));
  EXPECT_EQ(box.Padding().Left(), 8);
  EXPECT_EQ(a->BoundsRect(), TRect(4, 4, 13, 13));
  EXPECT_EQ(b->BoundsRect(), TRect(13, 4, 22, 13));
  EXPECT_EQ(a->Left() + a->Width(), b->Left());
  // The constraint has to shrink with the control: the leaf is now 13 - 4 = 9 wide, and a minimum
  // still at 10 would push it over its neighbour.
  EXPECT_EQ(a->Constraints().MinWidth(), 8);
}

// Hiding the parent is enough to free a capture held by its child. After the delete a kept capture
// would point at a destroyed control.
TEST(Controls, HidingOrDestroyingTheCaptureControlReleasesTheCapture) {
  TBox box(nullptr);
  auto* leaf = Make<TLeaf>(&box, Bounds(0, 0, 10, 10));
  leaf->SetMouseCapture(true);
  EXPECT_EQ(GetCaptureControl(), leaf);
  box.SetVisible(false);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  box.SetVisible(true);
  leaf->SetMouseCapture(true);
  delete leaf;
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST(Controls, AutoSizedContainersWrapTheirChildren) {
  TBox box(nullptr);
  box.Padding().SetBounds(2, 2, 3, 4);
  Make<TLeaf>(&box, Bounds(2, 2, 50, 20));
  Make<TLeaf>(&box, Bounds(10, 30, 20, 20));
  box.SetAutoSize(true);
  // The farthest child edges are 52 (2 + 50) and 50 (30 + 20). The right and bottom padding is
  // added to them: 52 + 3 = 55 and 50 + 4 = 54. The left and top padding already lies in the
  // children's positions.
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 55, 54));
}

namespace {

TEST(HintPlacement, AHintStaysInsideItsAreaNearEveryEdgeAtEverySize) {
  struct TArea {
    const char* What;
    TRect Area;
    TSize Hint;
  };
  // The zone hint and a tooltip at full size and scaled, on a window of the layout's size, one of
  // 1024 by 600, and an area that does not begin at the origin (the map under the bar).
  const TArea areas[] = {
      {"zone hint, 1280x700", TRect(0, 0, 1280, 700), TSize(350, 71)},
      {"zone hint scaled, 1024x560", TRect(0, 0, 1024, 560), TSize(280, 57)},
      {"zone hint scaled, 1024x600", TRect(0, 0, 1024, 600), TSize(280, 57)},
      {"tooltip, 1024x600", TRect(0, 0, 1024, 600), TSize(120, 28)},
      {"map below the bar", TRect(0, 48, 1024, 588), TSize(280, 57)},
  };
  struct TPointer {
    const char* What;
    double X, Y;  // in parts of the area; outside 0..1 lies off it (a zone's point off the view)
  };
  const TPointer pointers[] = {
      {"middle", 0.5, 0.5},      {"top-left", 0.0, 0.0},        {"top-right", 1.0, 0.0},
      {"bottom-left", 0.0, 1.0}, {"bottom-right", 1.0, 1.0},    {"left of the area", -0.1, 0.5},
      {"above the area", 0.5, -0.1}, {"right of the area", 1.1, 0.5}, {"below the area", 0.5, 1.1},
  };
  // The gap separates the hint from the pointer only when the hint stands below; above, it touches
  // the pointer's top edge, as the last check expects.
  constexpr std::int32_t kGap = 4;
  for (const TArea& a : areas)
    for (const TPointer& p : pointers) {
      SCOPED_TRACE(std::string(a.What) + ", pointer " + p.What);
      // Width and height less 1 make the part 1.0 the last pixel inside the area: 1279 for a width
      // of 1280, since the right and bottom edges are exclusive.
      const TPoint at(a.Area.Left + static_cast<std::int32_t>(p.X * (a.Area.Width() - 1)),
                      a.Area.Top + static_cast<std::int32_t>(p.Y * (a.Area.Height() - 1)));
      const TRect pointer(at.X, at.Y, at.X + 1, at.Y + 1);
      // Both ways of placing a hint have to stay inside the area, also for a pointer that lies
      // outside it.
      for (const TRect placed : {TRect(PlaceHint(pointer, a.Hint, a.Area, kGap), a.Hint.cx, a.Hint.cy),
                                 TRect(KeepInside(at, a.Hint, a.Area), a.Hint.cx, a.Hint.cy)}) {
        EXPECT_GE(placed.Left, a.Area.Left);
        EXPECT_GE(placed.Top, a.Area.Top);
        EXPECT_LE(placed.Right, a.Area.Right);
        EXPECT_LE(placed.Bottom, a.Area.Bottom);
      }
      // Inside the area the hint never covers the pointer: below it where there is room, else above.
      if (!a.Area.Contains(at)) continue;
      const TRect placed(PlaceHint(pointer, a.Hint, a.Area, kGap), a.Hint.cx, a.Hint.cy);
      // For the 71 high hint in 700 rows, the middle pointer is at y 349, and 350 + 4 + 71 = 425
      // fits, so the hint starts at 354. At the bottom, y 699, it would end at 775, so it goes
      // above and ends at 699.
      if (pointer.Bottom + kGap + a.Hint.cy <= a.Area.Bottom)
        EXPECT_EQ(placed.Top, pointer.Bottom + kGap);
      else
        EXPECT_EQ(placed.Bottom, pointer.Top);
    }
}

TEST(HintPlacement, AHintBesideItsPlaceStaysThereWhereItFits) {
  const TRect area(0, 0, 1024, 600);
  EXPECT_EQ(KeepInside({300, 200}, {280, 57}, area), TPoint(300, 200));
  // 900 + 280 and 580 + 57 both pass the area's edges, so each coordinate is pulled back on its
  // own, to 744 and 543.
  EXPECT_EQ(KeepInside({900, 580}, {280, 57}, area), TPoint(1024 - 280, 600 - 57));
  EXPECT_EQ(PlaceHint(TRect(40, 30, 90, 80), {120, 28}, area, 4), TPoint(40, 84)) << "under the control";
  // Below, the hint would end at 590 + 4 + 28 = 622, past 600, so it stands above at 560 - 28 =
  // 532.
  EXPECT_EQ(PlaceHint(TRect(40, 560, 90, 590), {120, 28}, area, 4), TPoint(40, 532)) << "over the control";
  // A hint larger than its area stands at the area's top-left.
  EXPECT_EQ(KeepInside({10, 10}, {2000, 900}, area), TPoint(0, 0));
  // What the control opened beside it (a log right of a bottom button, a list under a top one)
  // stays clear: the hint stands above or below the two.
  EXPECT_EQ(PlaceHint(TRect(20, 530, 70, 580), {120, 28}, area, 4, TRect(80, 400, 940, 585)), TPoint(20, 372))
      << "over the control and what it opened";
  // The control and the list together reach down to 200, so the hint starts at 204 instead of 84.
  EXPECT_EQ(PlaceHint(TRect(40, 30, 90, 80), {120, 28}, area, 4, TRect(40, 80, 300, 200)), TPoint(40, 204))
      << "under the control and what it opened";
  EXPECT_EQ(PlaceHint(TRect(40, 30, 90, 80), {120, 28}, area, 4, TRect()), TPoint(40, 84)) << "nothing opened";
}

}  // namespace
