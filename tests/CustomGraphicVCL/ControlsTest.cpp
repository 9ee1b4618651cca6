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
  std::vector<TComponent*> Gone;

protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AOperation == opRemove) Gone.push_back(AComponent);
  }
};

}  // namespace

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

TEST(Controls, ParentsRefuseCycles) {
  TBox outer(nullptr);
  auto* inner = Make<TBox>(&outer, Bounds(0, 0, 10, 10));
  EXPECT_THROW(outer.SetParent(inner), EInvalidOperation);
  EXPECT_THROW(outer.SetParent(&outer), EInvalidOperation);
  EXPECT_EQ(outer.Parent(), nullptr);
}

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
  EXPECT_EQ(second->BoundsRect(), TRect(1, 22, 97, 42));
}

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
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 50, 60));
  box.OnCanResize = [](TObject*, int& w, int& h, bool& resize) { resize = w < 100; };
  box.SetBounds(0, 0, 200, 40);
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 50, 60));  // refused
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
  top->OnResize = [&](TObject*) { ++resizes; };
  box.DisableAlign();
  box.DisableAlign();
  box.SetBounds(0, 0, 300, 100);
  box.SetBounds(0, 0, 200, 100);
  box.EnableAlign();
  EXPECT_EQ(top->Width(), 100);
  box.EnableAlign();
  EXPECT_EQ(top->Width(), 200);
  EXPECT_EQ(resizes, 1);
}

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
  EXPECT_EQ(a->Constraints().MinWidth(), 8);
}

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
  EXPECT_EQ(box.BoundsRect(), Bounds(0, 0, 55, 54));
}
