/*
 * Implements a clipped view whose children move with two scroll bars, and a panel built on it that
 * packs its children into rows or columns. Placing children ends in ReAlignScrollBars, which
 * measures them and hands the extent to FScrollBars; a changed offset comes back through OnScroll,
 * which asks for a new frame. View and content positions differ by FScrollBars.Offset(). Several
 * calls that can end in the box's destruction are followed by a test of a TComponentRef to it.
 */
#include "CustomGraphicVCL/CGScrollBox.h"

#include <algorithm>
#include <tuple>

#include "CustomGraphicVCL/SceneComponents.h"

TCGScrollBox::TCGScrollBox(TComponent* AOwner) : TCGWinControl(AOwner) {
  FOptions.RepeatDelay = 600;
  FOptions.IsRelative = true;
  FOptions.FloatOffset = 0.1f;
  FScrollBars.SetOnScrollOffsetChanged([this](TSrollStatus* AStatus) { OnScroll(AStatus); });
}

TCGScrollBox::~TCGScrollBox() {
  // The results of SetTemplate are ignored here, unlike in the setters, so no realignment starts
  // on a box that is going away.
  Destroying();
  FScrollBars.SetTemplate(FScrollBars.Vertical, nullptr, this);
  FScrollBars.SetTemplate(FScrollBars.Horizontal, nullptr, this);
}

void TCGScrollBox::SetVerticalScrollBar(TCGScrollBarTemplate* Value) {
  if (FScrollBars.SetTemplate(FScrollBars.Vertical, Value, this)) TemplateChanged();
}

void TCGScrollBox::SetHorizontalScrollBar(TCGScrollBarTemplate* Value) {
  if (FScrollBars.SetTemplate(FScrollBars.Horizontal, Value, this)) TemplateChanged();
}

void TCGScrollBox::TemplateChanged() {
  const TComponentRef<TCGScrollBox> self(this);
  Realign();
  if (self) Invalidate();
}

TPoint TCGScrollBox::GetClientOffset() const { return TCGWinControl::GetClientOffset() + FScrollBars.Offset(); }

TPoint TCGScrollBox::GetClientOrigin() const { return TCGWinControl::GetClientOrigin() + FScrollBars.Offset(); }

TPoint TCGScrollBox::ScrollShift() const { return FScrollBars.Offset(); }

TRect TCGScrollBox::PaddedClientRect() const {
  TRect r = GetClientRect();
  AdjustClientRect(r);
  return r;
}

void TCGScrollBox::Render(TCGContextBase* Context) {
  // The base offset is used instead of the override, so background, bars and border stay put while
  // the children scroll.
  const TRect full(TCGWinControl::GetClientOffset(), Width(), Height());
  BackgroundController().DrawWithSize(full.TopLeft(), full.Size());
  TRect r = full;
  AdjustClientRect(r);
  const TCGScene* scene = GetScene();
  const std::int32_t sceneHeight = scene ? scene->Height() : 0;
  const TComponentRef<TCGScrollBox> self(this);
  // The second argument counts from the scene's bottom edge: a scene 600 high with r.Bottom at 200
  // gives 400. The bars and border are drawn after the pop and so escape this clipping.
  Context->PushScissor(TScissorRect::Create(r, sceneHeight - r.Bottom));
  try {
    RenderChild(Context);
  } catch (...) {
    Context->PopScissor();
    throw;
  }
  // The pop comes before the test of self, so the scissor stack stays balanced even when rendering
  // a child destroys the box.
  Context->PopScissor();
  if (!self) return;
  FScrollBars.DoRender(Context, full.Left, full.Top);
  if (TCGBorderTemplate* border = Border()) border->DoRender(Context, full);
}

void TCGScrollBox::AlignControls(TControl* AControl, TRect& ARect) {
  // Aligned children are never squeezed below their own size: the view scrolls instead.
  std::int32_t heights = 0, widths = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    if (c->Align() == alTop || c->Align() == alBottom) heights += c->Height();
    if (c->Align() == alLeft || c->Align() == alRight) widths += c->Width();
  }
  // The copy is enlarged and the caller's ARect stays as it was. With a rectangle 100 high and
  // three top-aligned children of 50, r becomes 150 high.
  TRect r = ARect;
  r.Right = std::max(r.Right, r.Left + widths);
  r.Bottom = std::max(r.Bottom, r.Top + heights);
  const TComponentRef<TCGScrollBox> self(this);
  TCGWinControl::AlignControls(AControl, r);
  if (self) ReAlignScrollBars();
}

void TCGScrollBox::ReAlignScrollBars() {
  std::int32_t right = 0, bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    // Hidden children and those aligned to an edge do not count. With nothing to count, both
    // extents stay 0.
    if (!c->Visible() || (c->Align() != alNone && c->Align() != alCustom)) continue;
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  FScrollBars.ReAlign(PaddedClientRect(), right, bottom);
}

// The offset is taken off after the base correction: with an offset of (0, -50), view y 20 becomes
// content y 70. The mouse handlers below add the offset again, because the bars work in view
// positions.
void TCGScrollBox::CorrectMouseEvent(TMessage& Message) {
  TCGWinControl::CorrectMouseEvent(Message);
  // Mouse positions become content positions.
  SetMessagePos(Message, MessagePos(Message) - FScrollBars.Offset());
}

bool TCGScrollBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (Shift.Contains(ssShift)) FScrollBars.DoHorizontalOffset(WheelDelta);
  else FScrollBars.DoVericalOffset(WheelDelta);
  TCGWinControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  return true;  // the wheel never reaches the parent
}

void TCGScrollBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TPoint view = TPoint(X, Y) + FScrollBars.Offset();
  if (FScrollBars.MouseDown(Button, Shift, view.X, view.Y, FOptions)) SetMouseCapture(true);
  TCGWinControl::MouseDown(Button, Shift, X, Y);
}

void TCGScrollBox::MouseMove(TShiftState Shift, int X, int Y) {
  const TPoint view = TPoint(X, Y) + FScrollBars.Offset();
  FScrollBars.MouseMove(Shift, view.X, view.Y);
  TCGWinControl::MouseMove(Shift, X, Y);
}

void TCGScrollBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TPoint view = TPoint(X, Y) + FScrollBars.Offset();
  FScrollBars.MouseUp(Button, Shift, view.X, view.Y);
  if (Button == mbLeft) SetMouseCapture(false);
  TCGWinControl::MouseUp(Button, Shift, X, Y);
}

void TCGScrollBox::OnScroll(TSrollStatus* AScropStatus) {
  if (TCGScene* scene = GetScene()) scene->UpdateCursor();
  Invalidate();
}

void TCGScrollBox::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGScrollBox> self(this);
  switch (AMessage.Msg) {
    case WM_CANCELMODE:
      FScrollBars.CancelPress();
      TCGWinControl::Dispatch(AMessage);
      return;
    case CM_REPEATTIMER:
      // Children get the tick first and may destroy the box, hence the test before the bars
      // repeat.
      TCGWinControl::Dispatch(AMessage);
      if (self) FScrollBars.RepeatTimer(FOptions);
      return;
    case CM_COMPONENTDESTROYING:
      if (FScrollBars.TemplateDestroying(ParamObject<TComponent>(AMessage.WParam), this)) TemplateChanged();
      if (self) TCGWinControl::Dispatch(AMessage);
      return;
    default:
      TCGWinControl::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
namespace {

// A child's place and size with its margins when it aligns with them.
TRect OuterBounds(const TControl* AControl) {
  // A child at (10, 10) sized 100 by 20 with margins of 3 gives (7, 7, 113, 33), which is 106 by
  // 26.
  TRect r = AControl->BoundsRect();
  if (AControl->AlignWithMargins()) {
    const TMargins& m = AControl->Margins();
    r = TRect(r.Left - m.Left(), r.Top - m.Top(), r.Right + m.Right(), r.Bottom + m.Bottom());
  }
  return r;
}

// Reverses OuterBounds: X and Y are the outer corner, so (7, 7) with margins of 3 puts the child
// at (10, 10).
void PlaceOuter(TControl* AControl, std::int32_t X, std::int32_t Y) {
  const std::int32_t ml = AControl->AlignWithMargins() ? AControl->Margins().Left() : 0;
  const std::int32_t mt = AControl->AlignWithMargins() ? AControl->Margins().Top() : 0;
  AControl->SetBounds(X + ml, Y + mt, AControl->Width(), AControl->Height());
}

}  // namespace

void TCGStackPanel::AlignControls(TControl* AControl, TRect& ARect) {
  TRect rect = ARect;
  AdjustClientRect(rect);
  const bool vertical = FUseVerticalOrientation;
  // Children packed before keep their order, and children added since follow them in
  // child-list order: the insertion rule applied to packed rows would swap their children
  // on every packing and put a child made at the left edge before the second row.
  std::vector<TControl*> order;
  for (const auto& ref : FPacked)
    if (TControl* c = ref.Get(); c && c->Parent() == this) order.push_back(c);
  const bool firstPacking = order.empty();
  // The first packing (a designed layout) takes the children in child-list order, each
  // right after the last one in the order (from the end) whose top (vertical) or left
  // (horizontal) is greater than its own, else at the end; children at one place keep the
  // child-list order.
  const auto coordinate = [vertical](const TControl* AControl) {
    return vertical ? AControl->Top() : AControl->Left();
  };
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (std::find(order.begin(), order.end(), child) != order.end()) continue;
    auto at = order.end();
    for (auto it = order.rbegin(); firstPacking && it != order.rend(); ++it)
      if (coordinate(*it) > coordinate(child)) {
        // The base() of a reverse iterator points just after the element found. Tops 30, 10, 20 in
        // child-list order thus become 30, 20, 10, while 10, 20, 30 stay as they are.
        at = it.base();
        break;
      }
    order.insert(at, child);
  }
  // Hidden children are stored too, so a child shown again returns to its old place in the order.
  FPacked.assign(order.begin(), order.end());
  std::int32_t mainExtent = 0;
  for (const TControl* c : order) {
    const TRect outer = OuterBounds(c);
    mainExtent = std::max(mainExtent, vertical ? outer.Height() : outer.Width());
  }
  // The main axis grows to the largest child, so that child fits a line of its own: a horizontal
  // panel 80 wide with a child of 106 packs into rows of 106.
  if (vertical) rect.Bottom = std::max(rect.Bottom, rect.Top + mainExtent);
  else rect.Right = std::max(rect.Right, rect.Left + mainExtent);
  const TScrollBarStatus& cross = vertical ? ScrollBars().Horizontal : ScrollBars().Vertical;
  const TComponentRef<TCGStackPanel> self(this);
  // The checking pass stops at the first child that overflows across, when the bar will take up
  // room. The second pass then places the children again from the start, in a rectangle shortened
  // by the bar's ButtonSize.
  if (DoAlign(order, rect, FWrap && cross.Template)) {
    if (!self) return;
    TRect narrowed = rect;
    if (vertical) narrowed.Bottom -= cross.ButtonSize();
    else narrowed.Right -= cross.ButtonSize();
    DoAlign(order, narrowed, false);
  }
  if (!self) return;
  if (Showing()) AdjustSize();
  if (self) ReAlignScrollBars();
}

bool TCGStackPanel::DoAlign(const std::vector<TControl*>& AOrder, TRect B, bool ACheck) {
  const bool vertical = FUseVerticalOrientation;
  std::int32_t x = B.Left, y = B.Top, line = 0;
  std::vector<TComponentRef<TControl>> children(AOrder.begin(), AOrder.end());
  for (const auto& ref : children) {
    TControl* c = ref.Get();
    if (!c || c->Parent() != this) continue;
    if (!c->Visible() && !ComponentState().Contains(csDesigning)) continue;
    const TRect outer = OuterBounds(c);
    const std::int32_t w = outer.Width(), h = outer.Height();
    if (vertical) {
      // Two wraps at most, because a child larger than B never fits and the loop would not end;
      // line is 0 after the first wrap, so a second adds nothing. With B from 0 to 100 and two
      // children 60 high, the second fails at 60 + 60 and starts a new column at y 0.
      for (int n = 0; FWrap && y + h > B.Bottom && n < 2; ++n) {
        y = B.Top;
        x += line;
        line = 0;
      }
      if (ACheck && x + w > B.Right) return true;
      PlaceOuter(c, x, y);
      y += h;
      line = std::max(line, w);
    } else {
      for (int n = 0; FWrap && x + w > B.Right && n < 2; ++n) {
        x = B.Left;
        y += line;
        line = 0;
      }
      if (ACheck && y + h > B.Bottom) return true;
      PlaceOuter(c, x, y);
      x += w;
      line = std::max(line, h);
    }
  }
  return false;
}
