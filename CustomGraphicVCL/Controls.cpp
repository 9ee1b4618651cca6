/*
 * Gives controls their geometry, their child lists and the turning of messages into events. A
 * plain control's SetBounds checks the size, stores it, sends WM_WINDOWPOSCHANGED, asks the parent
 * to align and ends with Resize; a TWinControl does the same work inside its WM_WINDOWPOSCHANGING
 * and WM_WINDOWPOSCHANGED handlers. A message enters at Perform, passes WndProc and reaches
 * Dispatch, which calls the event methods and through them the assigned handlers. Such a handler
 * may destroy the control, so code that goes on afterwards holds a TComponentRef to it and stops
 * once that reads nullptr. The mouse capture is one reference shared by the whole program.
 */
#include "CustomGraphicVCL/Controls.h"

#include <algorithm>
#include <cstdlib>

#include "core/SysUtils.h"

namespace {

// A weak reference, so a capturing control that is destroyed reads as nullptr here without any
// notice.
TComponentRef<TControl> gCaptureControl;

}  // namespace

// Brackets a scope: alignment asked for in between is only flagged by AlignControl, and the
// EnableAlign that brings the level back to zero does it once for all requests.
TAlignSuspension::TAlignSuspension(TWinControl& AControl) : FControl(AControl) { FControl.DisableAlign(); }

TAlignSuspension::~TAlignSuspension() { FControl.EnableAlign(); }

TControl* GetCaptureControl() { return gCaptureControl.Get(); }

void SetCaptureControl(TControl* AControl) { gCaptureControl = AControl; }

// Asks the holder to end its press by WM_CANCELMODE rather than just taking the capture away, so
// that its click and button state are reset too. A capture held outside AControl is left alone.
void CancelCaptureInside(TControl* AControl) {
  TControl* capture = GetCaptureControl();
  if (!capture || !capture->IsInside(AControl)) return;
  const TComponentRef<TControl> held(capture);
  capture->Perform(WM_CANCELMODE, 0, 0);
  // The message may have destroyed the holder or given the capture to another control. The capture
  // is taken by force only when the same holder still has it.
  if (held && GetCaptureControl() == held.Get()) SetCaptureControl(nullptr);
}

// The lower limit is applied last, so something larger than the area keeps its left and top edges
// visible. With an area from 0 to 100, a width of 120 and X at 10, min gives -20 and max brings it
// back to 0.
TPoint KeepInside(TPoint AAt, TSize ASize, const TRect& AArea) {
  AAt.X = std::max(std::min(AAt.X, AArea.Right - ASize.cx), AArea.Left);
  AAt.Y = std::max(std::min(AAt.Y, AArea.Bottom - ASize.cy), AArea.Top);
  return AAt;
}

// Prefers the place below the anchor and goes above it only when the hint would pass the area's
// bottom and has full room above. When neither side fits it stays below, and KeepInside then
// slides it over the anchor.
TPoint PlaceHint(const TRect& AAnchor, TSize ASize, const TRect& AArea, std::int32_t AGap, const TRect& AOpened) {
  TRect anchor = AAnchor;
  // A rectangle that is already open is joined to the anchor, so the hint clears both of them.
  if (!AOpened.IsEmpty())
    anchor = TRect(std::min(anchor.Left, AOpened.Left), std::min(anchor.Top, AOpened.Top),
                   std::max(anchor.Right, AOpened.Right), std::max(anchor.Bottom, AOpened.Bottom));
  TPoint at{anchor.Left, anchor.Bottom + AGap};
  // Example: the area ends at 600, the anchor spans 560 to 580, the hint is 40 high and the gap is
  // 4. Below it would end at 624, so it goes to 520. The gap counts only below the anchor.
  const std::int32_t above = anchor.Top - ASize.cy;
  if (at.Y + ASize.cy > AArea.Bottom && above >= AArea.Top) at.Y = above;
  return KeepInside(at, ASize, AArea);
}

// ---------------------------------------------------------------------------------------
TMargins::TMargins(TControl* AControl, std::int32_t ADefault)
    : FControl(AControl), FLeft(ADefault), FTop(ADefault), FRight(ADefault), FBottom(ADefault) {}

// Sets the four sides together so that OnChange, and the realignment behind it, runs once and only
// for a real change.
void TMargins::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) {
  if (ALeft == FLeft && ATop == FTop && ARight == FRight && ABottom == FBottom) return;
  FLeft = ALeft;
  FTop = ATop;
  FRight = ARight;
  FBottom = ABottom;
  if (OnChange) OnChange();
}

void TMargins::ChangeScale(std::int32_t M, std::int32_t D) {
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FRight, M, D), MulDiv(FBottom, M, D));
}

// Indexes 0 to 3 read the current bounds and higher ones the explicit bounds; the remainder by 4
// picks left, top, width or height. With margins in force the result is the outer box: Left 10 and
// Width 50 with margins of 3 give 7 and 56. Margins do not count for alCustom.
std::int32_t TMargins::GetControlBound(int AIndex) const {
  if (!FControl) return 0;
  const bool outer = FControl->AlignWithMargins() && FControl->Align() != alCustom;
  const TRect bounds = AIndex < 4 ? FControl->BoundsRect() : FControl->ExplicitBounds();
  switch (AIndex % 4) {
    case 0: return outer ? bounds.Left - FLeft : bounds.Left;
    case 1: return outer ? bounds.Top - FTop : bounds.Top;
    case 2: return outer ? bounds.Width() + FLeft + FRight : bounds.Width();
    default: return outer ? bounds.Height() + FTop + FBottom : bounds.Height();
  }
}

// ---------------------------------------------------------------------------------------
void TSizeConstraints::SetMinWidth(std::int32_t AValue) {
  // The four setters keep the minimum at or below the maximum by moving the other limit along.
  // With a maximum of 80, a new minimum of 100 raises the maximum to 100. A maximum of 0 means no
  // limit and is never raised.
  if (AValue == FMinWidth) return;
  FMinWidth = AValue;
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMaxWidth = FMinWidth;
  Changed();
}

void TSizeConstraints::SetMinHeight(std::int32_t AValue) {
  if (AValue == FMinHeight) return;
  FMinHeight = AValue;
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMaxHeight = FMinHeight;
  Changed();
}

void TSizeConstraints::SetMaxWidth(std::int32_t AValue) {
  if (AValue == FMaxWidth) return;
  FMaxWidth = AValue;
  // A maximum of 0 lifts the limit, so it must not pull the minimum down to 0.
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
  Changed();
}

void TSizeConstraints::SetMaxHeight(std::int32_t AValue) {
  if (AValue == FMaxHeight) return;
  FMaxHeight = AValue;
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
  Changed();
}

// Makes the limits admit a size the control already has: a maximum of 200 becomes 250 for a width
// of 250, a minimum of 100 becomes 80 for a width of 80. Changed is not called, because the size
// is settled and another resize would only start the round again.
void TSizeConstraints::WidenTo(std::int32_t AWidth, std::int32_t AHeight) {
  if (FMaxWidth > 0 && FMaxWidth < AWidth) FMaxWidth = AWidth;
  else if (FMinWidth > AWidth) FMinWidth = AWidth;
  if (FMaxHeight > 0 && FMaxHeight < AHeight) FMaxHeight = AHeight;
  else if (FMinHeight > AHeight) FMinHeight = AHeight;
}

// Gives no change notice: TControl::ChangeScale calls it and then sets the scaled bounds itself,
// which applies the new limits. An absent limit of 0 stays 0.
void TSizeConstraints::ChangeScale(std::int32_t M, std::int32_t D) {
  FMinWidth = MulDiv(FMinWidth, M, D);
  FMinHeight = MulDiv(FMinHeight, M, D);
  FMaxWidth = MulDiv(FMaxWidth, M, D);
  FMaxHeight = MulDiv(FMaxHeight, M, D);
}

// ---------------------------------------------------------------------------------------
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FMargins(this, 3) {
  FConstraints.OnChange = [this] { ConstraintsChanged(); };
  // Margins affect the layout only while AlignWithMargins is on, so changes made before that cost
  // no alignment.
  FMargins.OnChange = [this] {
    if (FAlignWithMargins) RequestAlign();
  };
}

// Leaves the parent while the TControl part still exists. Derived parts are already gone here, so
// RemoveControl cannot rely on a dynamic_cast of this object.
TControl::~TControl() {
  Destroying();
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  // Both checks come before the removal, so a control whose move is refused by an exception stays
  // with its old parent. IsInside counts the control itself, which covers placing it on itself.
  if (AParent && AParent->IsInside(this)) throw EInvalidOperation("A control cannot be placed on itself or inside itself");
  if (AParent) AParent->ValidateInsert(this);
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    // The anchor distances are measured again, because those taken in the old parent say nothing
    // about the new one's client size.
    UpdateAnchorRules();
  }
}

// Walks up the parents starting with the control itself, so a control is inside itself. A null
// AAncestor gives false, as the loop ends before comparing with null.
bool TControl::IsInside(const TControl* AAncestor) const {
  for (const TControl* c = this; c; c = c->FParent)
    if (c == AAncestor) return true;
  return false;
}

// Writes the bounds without messages or alignment, then refreshes the two records derived from
// them. Both refreshes skip moves made by the layout, so they keep describing the placement chosen
// from outside.
void TControl::StoreBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  UpdateAnchorRules();
  UpdateExplicitBounds();
}

void TControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  // CheckNewSize writes the permitted size back into AWidth and AHeight. The comparison must
  // follow it: a request that the limits turn back into the present size changes nothing.
  if (!CheckNewSize(AWidth, AHeight)) return;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const TComponentRef<TControl> self(this);
  if (FParent && FVisible) FParent->Invalidate();  // the old place
  StoreBounds(ALeft, ATop, AWidth, AHeight);
  Invalidate();
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  if (!self) return;
  // The parent aligns before Resize is raised, so the handler sees the place the control finally
  // got.
  RequestAlign();
  if (!self) return;
  if (!ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() const { return {0, 0, FWidth, FHeight}; }

// Adds up the positions along the parent chain, the topmost control's own position included.
TPoint TControl::GetClientOrigin() const {
  const TPoint own{FLeft, FTop};
  return FParent ? FParent->GetClientOrigin() + own : own;
}

void TControl::SetAlign(TAlign AValue) {
  if (FAlign == AValue) return;
  const TAlign old = FAlign;
  FAlign = AValue;
  // Aligned controls stretch along their edge, like the anchors of that edge.
  switch (AValue) {
    case alTop: FAnchors = {akLeft, akTop, akRight}; break;
    case alBottom: FAnchors = {akLeft, akRight, akBottom}; break;
    case alLeft: FAnchors = {akLeft, akTop, akBottom}; break;
    case alRight: FAnchors = {akTop, akRight, akBottom}; break;
    case alClient: FAnchors = {akLeft, akTop, akRight, akBottom}; break;
    // Leaving an edge restores the default anchors, since the edge's anchors were not chosen by
    // hand. A change between alNone and alCustom keeps whatever anchors were set.
    default: if (old != alNone && old != alCustom) FAnchors = {akLeft, akTop}; break;
  }
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors AValue) {
  if (FAnchors == AValue) return;
  FAnchors = AValue;
  UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool AValue) {
  if (FAlignWithMargins == AValue) return;
  FAlignWithMargins = AValue;
  RequestAlign();
}

void TControl::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  if (AValue) AdjustSize();
}

void TControl::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  const TComponentRef<TControl> self(this);
  // Nothing keeps a hidden control as the one under the mouse or holding the capture.
  if (!AValue) {
    // The capture is cancelled by message before the records are released, because
    // ReleaseRecordsOf merely drops it and the holder would not learn that its press ended.
    CancelCaptureInside(this);
    if (!self) return;
    // A container may itself record a child under the mouse, so its release starts with its own
    // record; a plain control has none and starts at the parent.
    if (auto* container = dynamic_cast<TWinControl*>(this)) container->ReleaseRecordsOf(this, false);
    else if (FParent) FParent->ReleaseRecordsOf(this, false);
  }
  if (!self) return;
  Perform(CM_VISIBLECHANGED, AValue ? 1 : 0, 0);
  if (!self) return;
  RequestAlign();
}

// Visible itself and in every ancestor; a control without a parent depends on its own flag alone.
bool TControl::Showing() const { return FVisible && (!FParent || FParent->Showing()); }

void TControl::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  const TComponentRef<TControl> self(this);
  // A disabled container gets no mouse input: a press inside it must not keep the capture.
  if (!AValue) CancelCaptureInside(this);
  if (self) Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const std::string& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor AValue) {
  if (FCursor == AValue) return;
  FCursor = AValue;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetMouseCapture(bool AValue) {
  if (MouseCapture() == AValue) return;
  SetCaptureControl(AValue ? this : nullptr);
}

// Runs the handler at once and returns its result, 0 if it set none. Nothing of the control is
// touched after WndProc, so the handler may destroy it.
std::intptr_t TControl::Perform(std::uint32_t AMsg, std::intptr_t AWParam, std::intptr_t ALParam) {
  TMessage message{AMsg, AWParam, ALParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& AMessage) {
  // Each double-click code lies two above its press code, as with WM_LBUTTONDOWN 0x0201 and
  // WM_LBUTTONDBLCLK 0x0203, so subtracting 2 yields the press. This comes before Dispatch so that
  // the handlers see only the converted message.
  if (IsMouseMessage(AMessage.Msg)) {
    // A control without double clicks sees a second press as a press.
    if (!FControlStyle.Contains(csDoubleClicks) && IsDoubleClickMessage(AMessage.Msg)) AMessage.Msg -= 2;
    if (AMessage.Msg == WM_LBUTTONDOWN || AMessage.Msg == WM_LBUTTONDBLCLK) FControlState.Include(csLButtonDown);
    else if (AMessage.Msg == WM_LBUTTONUP) FControlState.Exclude(csLButtonDown);
  }
  Dispatch(AMessage);
}

// Handles the press and the double click of every button. Only the left button takes the capture
// and prepares a click.
void TControl::HandleMouseDown(TMessage& AMessage, TMouseButton AButton, TShiftState AExtra) {
  const TComponentRef<TControl> self(this);
  const TPoint pos = MessagePos(AMessage);
  if (AButton == mbLeft) {
    // With the capture the release reaches this control even when the mouse has left it, which
    // HandleMouseUp needs to finish the press.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (AExtra.Contains(ssDouble)) {
      // A double click does not set csClicked, so the release after it raises no further Click.
      if (FControlStyle.Contains(csClickEvents)) DblClick();
      if (!self) return;
    } else if (FControlStyle.Contains(csClickEvents)) {
      // The click is only remembered here; HandleMouseUp raises it if the button comes up inside.
      FControlState.Include(csClicked);
    }
  }
  if (!FControlStyle.Contains(csNoStdEvents)) MouseDown(AButton, MessageShift(AMessage) + AExtra, pos.X, pos.Y);
}

void TControl::HandleMouseUp(TMessage& AMessage, TMouseButton AButton) {
  const TComponentRef<TControl> self(this);
  const TPoint pos = MessagePos(AMessage);
  if (AButton == mbLeft) {
    // The capture goes before Click runs, so a click handler is free to give it to another
    // control.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
      // Cleared before the handler runs, so one press can never give two clicks.
      FControlState.Exclude(csClicked);
      // A press dragged outside the client rectangle and released there raises no Click, but
      // MouseUp still follows.
      if (GetClientRect().Contains(pos)) Click();
      if (!self) return;
    }
  }
  if (!FControlStyle.Contains(csNoStdEvents)) MouseUp(AButton, MessageShift(AMessage), pos.X, pos.Y);
}

namespace {

// The button number is in the high word of WParam: 0x00020000 shifted by 16 gives 2, the second
// extra button. Other numbers count as the first one.
TMouseButton ExtraButton(const TMessage& AMessage) {
  return (static_cast<std::uint64_t>(AMessage.WParam) >> 16 & 0xFF) == 2 ? mbExtra2 : mbExtra1;
}

}  // namespace

void TControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_LBUTTONDOWN: HandleMouseDown(AMessage, mbLeft, {}); return;
    case WM_RBUTTONDOWN: HandleMouseDown(AMessage, mbRight, {}); return;
    case WM_MBUTTONDOWN: HandleMouseDown(AMessage, mbMiddle, {}); return;
    case WM_XBUTTONDOWN: HandleMouseDown(AMessage, ExtraButton(AMessage), {}); return;
    case WM_LBUTTONDBLCLK: HandleMouseDown(AMessage, mbLeft, {ssDouble}); return;
    case WM_RBUTTONDBLCLK: HandleMouseDown(AMessage, mbRight, {ssDouble}); return;
    case WM_MBUTTONDBLCLK: HandleMouseDown(AMessage, mbMiddle, {ssDouble}); return;
    case WM_XBUTTONDBLCLK: HandleMouseDown(AMessage, ExtraButton(AMessage), {ssDouble}); return;
    case WM_LBUTTONUP: HandleMouseUp(AMessage, mbLeft); return;
    case WM_RBUTTONUP: HandleMouseUp(AMessage, mbRight); return;
    case WM_MBUTTONUP: HandleMouseUp(AMessage, mbMiddle); return;
    case WM_XBUTTONUP: HandleMouseUp(AMessage, ExtraButton(AMessage)); return;
    case WM_MOUSEMOVE:
      if (!FControlStyle.Contains(csNoStdEvents)) {
        const TPoint pos = MessagePos(AMessage);
        MouseMove(MessageShift(AMessage), pos.X, pos.Y);
      }
      return;
    case CM_MOUSEENTER: {
      const TComponentRef<TControl> self(this);
      // The parent hears of it first, with this control in LParam. A nonzero LParam marks a report
      // from a child, so the parent passes it further up without raising its own OnMouseEnter.
      if (FParent) FParent->Perform(CM_MOUSEENTER, 0, ObjectParam<TControl>(this));
      if (self && AMessage.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
      return;
    }
    case CM_MOUSELEAVE: {
      const TComponentRef<TControl> self(this);
      if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, ObjectParam<TControl>(this));
      if (self && AMessage.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
      return;
    }
    case CM_MOUSEWHEEL:
      AMessage.Result = DoMouseWheel(MessageShift(AMessage), WheelDelta(AMessage), MessagePos(AMessage)) ? 1 : 0;
      return;
    case CM_HITTEST:
      // The whole rectangle counts as the control; ControlAtPos passes over a control that answers
      // 0.
      AMessage.Result = 1;
      return;
    case CM_VISIBLECHANGED:
      // Goes straight to the parent, because TControl::Invalidate does nothing for a control that
      // has just been hidden and its old place would stay painted.
      if (FParent) FParent->Invalidate();
      return;
    case WM_CANCELMODE:
      // The press ends where it is: no click follows and the capture goes.
      FControlState.Exclude(csClicked);
      FControlState.Exclude(csLButtonDown);
      if (MouseCapture()) SetMouseCapture(false);
      return;
    default:
      DefaultHandler(AMessage);
  }
}

// A plain control is repainted through its parent, so a hidden or parentless one has nothing to
// ask for.
void TControl::Invalidate() {
  if (FParent && FVisible) FParent->Invalidate();
}

// The end of a list is the front, as ControlAtPos searches from the end. Windowed and plain
// children have lists of their own, so the move changes the order only among children of the same
// kind.
void TControl::BringToFront() {
  if (!FParent) return;
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    auto& list = FParent->FWinControls;
    std::erase(list, win);
    list.push_back(win);
  } else {
    auto& list = FParent->FControls;
    std::erase(list, this);
    list.push_back(this);
  }
  FParent->Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    auto& list = FParent->FWinControls;
    std::erase(list, win);
    list.insert(list.begin(), win);
  } else {
    auto& list = FParent->FControls;
    std::erase(list, this);
    list.insert(list.begin(), this);
  }
  FParent->Invalidate();
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

// Asks for the present bounds again: CheckNewSize may turn them into another size when the limits
// or the automatic size have changed, and otherwise nothing happens.
void TControl::AdjustSize() {
  if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::ChangeScale(std::int32_t M, std::int32_t D) {
  if (M == D) return;
  // The limits are scaled before the bounds, or the new size would be cut to the old limits.
  FConstraints.ChangeScale(M, D);
  FMargins.ChangeScale(M, D);
  // Edges are scaled, so neighbours that touched still touch.
  const std::int32_t x = MulDiv(FLeft, M, D);
  const std::int32_t y = MulDiv(FTop, M, D);
  // The width is the scaled right edge less the scaled left one. At 4/3, a control at 1 with width
  // 4 goes from 1 to 7, where a neighbour at 5 also lands; scaling the width alone would give 5
  // and leave a gap.
  const std::int32_t w = FControlStyle.Contains(csFixedWidth) ? FWidth : MulDiv(FLeft + FWidth, M, D) - x;
  const std::int32_t h = FControlStyle.Contains(csFixedHeight) ? FHeight : MulDiv(FTop + FHeight, M, D) - y;
  SetBounds(x, y, w, h);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// OnMouseWheel sees every message first, and if it handles one the accumulator stays as it was.
// Otherwise the result is the answer to the last whole notch, and false while no notch is
// complete.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  // Partial notches add up until they make a whole one.
  FWheelAccumulator += WheelDelta;
  // With a notch of 120, three turns of 50 add up to 150: one DoMouseWheelUp runs and 30 is kept.
  // The remainder keeps its sign, so a turn the other way first uses it up.
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    const bool down = FWheelAccumulator < 0;
    FWheelAccumulator += down ? WHEEL_DELTA : -WHEEL_DELTA;
    handled = down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// The handler may change the proposed size as well as refuse it; CheckNewSize goes on with the
// changed values.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool result = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, result);
  return result;
}

void TControl::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

// ConstrainedResize gets copies of the limits, so a handler can tighten or loosen them for this
// one check without changing the stored constraints. A limit of 0 or less is ignored.
void TControl::DoConstrainedResize(int& NewWidth, int& NewHeight) {
  int minWidth = FConstraints.MinWidth(), minHeight = FConstraints.MinHeight();
  int maxWidth = FConstraints.MaxWidth(), maxHeight = FConstraints.MaxHeight();
  ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
  if (minWidth > 0 && NewWidth < minWidth) NewWidth = minWidth;
  else if (maxWidth > 0 && NewWidth > maxWidth) NewWidth = maxWidth;
  if (minHeight > 0 && NewHeight < minHeight) NewHeight = minHeight;
  else if (maxHeight > 0 && NewHeight > maxHeight) NewHeight = maxHeight;
}

bool TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
  // Works on copies, so a refused size leaves the caller's values as they were.
  int w = NewWidth, h = NewHeight;
  if (!CanResize(w, h)) return false;
  DoConstrainedResize(w, h);
  // alClient takes what the other aligned controls leave, so its content has no say in the size.
  if (FAutoSize && FAlign != alClient) {
    int aw = w, ah = h;
    if (!CanAutoSize(aw, ah)) return false;
    // An aligned control keeps the size its edge gives it.
    if (FAlign == alNone || FAlign == alLeft || FAlign == alRight || FAlign == alCustom) w = aw;
    // For alTop, the automatic height counts but the width stays as asked, since the layout
    // stretches it.
    if (FAlign == alNone || FAlign == alTop || FAlign == alBottom || FAlign == alCustom) h = ah;
    // The limits are applied again because the content may ask for a size outside them.
    DoConstrainedResize(w, h);
  }
  NewWidth = w;
  NewHeight = h;
  return true;
}

// Records what doPosition in AlignControls measures from. Moves made by the layout itself are
// skipped, so repeated resizes start from the same record and rounding does not pile up.
void TControl::UpdateAnchorRules() {
  if (FAnchorMove || ComponentState().Contains(csLoading)) return;
  if (FAnchors == TAnchors{akLeft, akTop}) {
    // A recorded parent size of zero tells the layout that the default anchors leave the control
    // where it is.
    FOriginalParentSize = {0, 0};
    return;
  }
  // The record is the width when both sides are anchored, the left edge for the right side alone,
  // and otherwise the centre. Left 10 and Width 50 without side anchors give 35.
  FAnchorRules.X = FAnchors.Contains(akRight) ? (FAnchors.Contains(akLeft) ? FWidth : FLeft) : FLeft + FWidth / 2;
  FAnchorRules.Y = FAnchors.Contains(akBottom) ? (FAnchors.Contains(akTop) ? FHeight : FTop) : FTop + FHeight / 2;
  if (FParent) {
    const TRect client = FParent->GetClientRect();
    FOriginalParentSize = {client.Width(), client.Height()};
  }
}

// Keeps the bounds that were asked for from outside. Those given by alignment or anchors are not
// recorded, so the chosen ones remain readable.
void TControl::UpdateExplicitBounds() {
  if (FAnchorMove || (FParent && FParent->ControlState().Contains(csAligning))) return;
  FExplicitLeft = FLeft;
  FExplicitTop = FTop;
  FExplicitWidth = FWidth;
  FExplicitHeight = FHeight;
}

void TControl::ConstraintsChanged() { AdjustSize(); }

// ---------------------------------------------------------------------------------------
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FPadding(std::make_unique<TPadding>(this)) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  FPadding->OnChange = [this] { PaddingChanged(); };
}

void TWinControl::ReplacePadding(std::unique_ptr<TPadding> APadding) {
  // The values are carried over before OnChange is connected here, so the exchange itself causes
  // no realignment through this control.
  APadding->SetBounds(FPadding->Left(), FPadding->Top(), FPadding->Right(), FPadding->Bottom());
  APadding->OnChange = [this] { PaddingChanged(); };
  FPadding = std::move(APadding);
}

TWinControl::~TWinControl() {
  // Marks the state first, so that RemoveControl and AlignControl do not lay out children in a
  // container that is going away.
  Destroying();
  // The children go with their container, the last first.
  while (ControlCount() > 0) {
    TControl* last = Controls(ControlCount() - 1);
    // Taken out before it is deleted, so the child's destructor finds no parent to call back. The
    // count is read anew each round because a destructor may remove other children.
    RemoveControl(last);
    delete last;
  }
}

// One index runs over the plain children and then the windowed ones: with two plain children,
// index 3 is the second windowed one. A negative or too large index ends in at(), which throws.
TControl* TWinControl::Controls(int AIndex) const {
  const auto index = static_cast<std::size_t>(AIndex);
  if (index < FControls.size()) return FControls[index];
  return FWinControls.at(index - FControls.size());
}

void TWinControl::InsertControl(TControl* AControl) {
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) FWinControls.push_back(win);
  else FControls.push_back(AControl);
  // The parent is set before the font message, so its handler can already look at the new parent.
  AControl->FParent = this;
  const TComponentRef<TWinControl> self(this);
  AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  if (!self) return;
  AlignControl(AControl);
  Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (AControl->FParent != this) return;
  // Must come before FParent is cleared, because IsInside finds the records by walking up the
  // parents.
  ReleaseRecordsOf(AControl, true);
  // By address: a control on its way out no longer knows its own class.
  std::erase(FControls, AControl);
  std::erase_if(FWinControls, [AControl](TWinControl* w) { return static_cast<TControl*>(w) == AControl; });
  AControl->FParent = nullptr;
  if (ComponentState().Contains(csDestroying)) return;
  Realign();
  Invalidate();
}

// Clears every trace of AControl and its descendants as the control under the mouse or the capture
// holder, in this container and then in each ancestor.
void TWinControl::ReleaseRecordsOf(TControl* AControl, bool ARemoved) {
  if (TControl* recorded = FMouseControl.Get(); recorded && recorded->IsInside(AControl)) {
    // Cleared before the leave message, so its handler no longer finds the old record.
    FMouseControl = nullptr;
    const TComponentRef<TWinControl> self(this);
    // Only a control that stays in place, such as a hidden one, is told that the mouse left. A
    // removed one may be inside its destructor and gets no message.
    if (!ARemoved && !recorded->ComponentState().Contains(csDestroying)) recorded->Perform(CM_MOUSELEAVE, 0, 0);
    if (!self) return;
  }
  if (TControl* capture = GetCaptureControl(); capture && capture->IsInside(AControl)) SetCaptureControl(nullptr);
  if (Parent()) Parent()->ReleaseRecordsOf(AControl, ARemoved);
}

void TWinControl::AdjustClientRect(TRect& ARect) const {
  ARect.Left += FPadding->Left();
  ARect.Top += FPadding->Top();
  ARect.Right -= FPadding->Right();
  ARect.Bottom -= FPadding->Bottom();
}

void TWinControl::EnableAlign() {
  // The level never drops below zero, so a surplus call cannot block alignment later.
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && ControlState().Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::AlignControl(TControl* AControl) {
  if (ComponentState().Contains(csDestroying)) return;
  // While suspended or loading the request is only noted; EnableAlign or Loaded carries it out.
  if (FAlignLevel != 0 || ComponentState().Contains(csLoading)) {
    SetControlState(ControlState() + TControlState{csAlignmentNeeded});
    return;
  }
  {
    // Children moved by the layout ask this container to align again. Under the suspension such a
    // request only sets the flag and does not recurse.
    TAlignSuspension suspended(*this);
    TRect rect = GetClientRect();
    AlignControls(AControl, rect);
    // Cleared while still suspended: otherwise the requests of the moved children would make the
    // closing EnableAlign start the same layout over and over.
    SetControlState(ControlState() - TControlState{csAlignmentNeeded});
  }
}

void TWinControl::AlignControls(TControl* AControl, TRect& ARect) {
  // Children with default anchors and no alignment stay put, so the placing is skipped when there
  // are no others.
  const bool work = std::any_of(FControls.begin(), FControls.end(), [](TControl* c) {
    return c->Align() != alNone || c->Anchors() != TAnchors{akLeft, akTop};
  }) || std::any_of(FWinControls.begin(), FWinControls.end(), [](TControl* c) {
    return c->Align() != alNone || c->Anchors() != TAnchors{akLeft, akTop};
  });
  if (work) {
    // While this is set, UpdateExplicitBounds of the children keeps the bounds asked for from
    // outside.
    SetControlState(ControlState() + TControlState{csAligning});
    AdjustClientRect(ARect);
    const auto outer = [](TControl* c) {
      TRect r = c->BoundsRect();
      if (c->AlignWithMargins()) {
        r.Left -= c->Margins().Left();
        r.Top -= c->Margins().Top();
        r.Right += c->Margins().Right();
        r.Bottom += c->Margins().Bottom();
      }
      return r;
    };
    // Sorts the controls of one edge by their present position, the nearest to the edge first, so
    // moving one past another changes their order. At equal positions a later child goes behind at
    // the top and left but in front at the bottom and right.
    const auto insertBefore = [&](TControl* c1, TControl* c2, TAlign a) {
      const TRect r1 = outer(c1), r2 = outer(c2);
      switch (a) {
        case alTop: return r1.Top < r2.Top;
        case alBottom: return r1.Bottom >= r2.Bottom;
        case alLeft: return r1.Left < r2.Left;
        case alRight: return r1.Right >= r2.Right;
        default: return false;
      }
    };
    const auto doPosition = [&](TControl* c, TAlign a) {
      const TComponentRef<TControl> control(c);
      if (a == alCustom) return;  // placed by its owner
      if (a == alNone) {
        if (c->FOriginalParentSize.X != 0 && c->FOriginalParentSize.Y != 0) {
          int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
          const TRect client = GetClientRect();
          const TPoint parentSize{client.Width(), client.Height()};
          const TAnchors anchors = c->Anchors();
          if (anchors.Contains(akRight)) {
            // The distance to the right edge is kept. In a parent 200 wide, a control at 10 with
            // width 100 has 90 left over; at 260 the width becomes 260 - (200 - 100) = 160, again
            // leaving 90.
            if (anchors.Contains(akLeft)) width = parentSize.X - (c->FOriginalParentSize.X - c->FAnchorRules.X);
            else left = parentSize.X - (c->FOriginalParentSize.X - c->FAnchorRules.X);
          } else if (!anchors.Contains(akLeft)) {
            // Without side anchors the centre keeps its share of the parent: a centre of 50 in 200
            // becomes 75 in 300, so a control 20 wide goes to 65.
            left = MulDiv(c->FAnchorRules.X, parentSize.X, c->FOriginalParentSize.X) - width / 2;
          }
          if (anchors.Contains(akBottom)) {
            if (anchors.Contains(akTop)) height = parentSize.Y - (c->FOriginalParentSize.Y - c->FAnchorRules.Y);
            else top = parentSize.Y - (c->FOriginalParentSize.Y - c->FAnchorRules.Y);
          } else if (!anchors.Contains(akTop)) {
            top = MulDiv(c->FAnchorRules.Y, parentSize.Y, c->FOriginalParentSize.Y) - height / 2;
          }
          // Keeps SetBounds from recording this move as the new starting point in
          // UpdateAnchorRules.
          c->FAnchorMove = true;
          c->SetBounds(left, top, width, height);
          if (control) c->FAnchorMove = false;
        }
        return;
      }
      int ml = 0, mt = 0, mr = 0, mb = 0;
      if (c->AlignWithMargins()) {
        ml = c->Margins().Left();
        mt = c->Margins().Top();
        mr = c->Margins().Right();
        mb = c->Margins().Bottom();
      }
      int width = ARect.Width();
      // Across its edge a control keeps its own size, margins included. The same is done when
      // earlier controls have used up the rectangle and its width is negative.
      if (width < 0 || a == alLeft || a == alRight) width = c->Width() + ml + mr;
      int height = ARect.Height();
      if (height < 0 || a == alTop || a == alBottom) height = c->Height() + mt + mb;
      int left = ARect.Left, top = ARect.Top;
      switch (a) {
        // The edge is cut off the rectangle that the next control gets. A control 20 high with
        // margins of 3 takes 26 from a top of 0, stands at 3, and the next one starts at 26.
        case alTop: ARect.Top += height; break;
        case alBottom: ARect.Bottom -= height; top = ARect.Bottom; break;
        case alLeft: ARect.Left += width; break;
        case alRight: ARect.Right -= width; left = ARect.Right; break;
        default: break;
      }
      c->FAnchorMove = true;
      c->SetBounds(left + ml, top + mt, width - ml - mr, height - mt - mb);
      if (!control) return;
      c->FAnchorMove = false;
      // A control that did not take the size given gives the rest back.
      const int gotWidth = c->Width() + ml + mr, gotHeight = c->Height() + mt + mb;
      switch (a) {
        // It works the other way too: offered 26 but held at 46 by its limits, the control makes
        // the difference -20 and the top moves on from 26 to 46.
        case alTop: ARect.Top -= height - gotHeight; break;
        case alBottom: ARect.Bottom += height - gotHeight; break;
        case alLeft: ARect.Left -= width - gotWidth; break;
        case alRight: ARect.Right += width - gotWidth; break;
        default: break;
      }
    };
    const TComponentRef<TWinControl> self(this);
    // The order decides who gets the corners: top and bottom take the full width, left and right
    // the height between them, and alClient the rest.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) {
      // Weak references, because placing one child runs handlers that may destroy those still
      // waiting.
      std::vector<TComponentRef<TControl>> list;
      // The control that asked enters the list first and the others are sorted around it. Hidden
      // controls take no room at an edge, but with alNone they still follow their anchors and so
      // stand right when shown.
      if (AControl && AControl->Parent() == this && AControl->Align() == a && (a == alNone || AControl->Visible()))
        list.emplace_back(AControl);
      std::vector<TControl*> children(FControls.begin(), FControls.end());
      children.insert(children.end(), FWinControls.begin(), FWinControls.end());
      for (TControl* c : children) {
        if (c == AControl || c->Align() != a || (a != alNone && !c->Visible())) continue;
        std::size_t at = 0;
        while (at < list.size() && !(list[at].Get() && insertBefore(c, list[at].Get(), a))) ++at;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), TComponentRef<TControl>(c));
      }
      for (auto& ref : list) {
        // A handler may also have moved the child to another parent, where this rectangle means
        // nothing.
        if (TControl* c = ref.Get(); c && c->Parent() == this) doPosition(c, a);
        if (!self) return;
      }
    }
    SetControlState(ControlState() - TControlState{csAligning});
  }
  // Outside the test for work, as an automatic size also depends on children that need no
  // alignment.
  if (Showing()) AdjustSize();
}

// Fits the size to the farthest right and bottom edges of the visible children. A child at 10 with
// width 80 and right margin 3, plus a padding of 5, gives 98 and whatever the client area lies
// short of the full width. Without visible children the proposed size stands.
bool TWinControl::CanAutoSize(int& NewWidth, int& NewHeight) {
  int right = 0, bottom = 0;
  bool any = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    any = true;
    const int mr = c->AlignWithMargins() ? c->Margins().Right() : 0;
    const int mb = c->AlignWithMargins() ? c->Margins().Bottom() : 0;
    right = std::max(right, c->Left() + c->Width() + mr);
    bottom = std::max(bottom, c->Top() + c->Height() + mb);
  }
  if (!any) return true;
  const TRect client = GetClientRect();
  NewWidth = Width() - client.Width() + right + FPadding->Right();
  NewHeight = Height() - client.Height() + bottom + FPadding->Bottom();
  return true;
}

void TWinControl::ScaleBy(std::int32_t M, std::int32_t D) {
  TAlignSuspension suspended(*this);
  ChangeScale(M, D);
}

void TWinControl::ChangeScale(std::int32_t M, std::int32_t D) {
  if (M == D) return;
  // Without the suspension each scaled child would be laid out in a container that still has its
  // old size. The layout runs once, after the container itself is scaled.
  TAlignSuspension suspended(*this);
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
  FPadding->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
}

void TWinControl::AdjustSize() {
  if (ComponentState().Contains(csLoading)) return;
  // A changed size realigns the parent (SetWindowPosCustom).
  SetWindowPosCustom(0, 0, Width(), Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Compares the asked size before any limits are applied; WMWindowPosChanging applies them later.
void TWinControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  SetWindowPosCustom(ALeft, ATop, AWidth, AHeight, 0);
}

// Both messages share one record: the first may change the position, size and flags in it, and the
// second stores what is left.
void TWinControl::SetWindowPosCustom(std::int32_t X, std::int32_t Y, std::int32_t cx, std::int32_t cy,
                                     std::uint32_t AFlags) {
  TWindowPos pos{X, Y, cx, cy,
                 AFlags | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING};
  const TComponentRef<TWinControl> self(this);
  const TRect before = BoundsRect();
  Perform(WM_WINDOWPOSCHANGING, 0, ObjectParam(&pos));
  if (!self) return;
  Perform(WM_WINDOWPOSCHANGED, 0, ObjectParam(&pos));
  if (!self) return;
  // Compared with the bounds from before the messages, so a request that the limits undo does not
  // disturb the parent.
  if (BoundsRect() != before) {
    if (Parent() && Visible()) Parent()->Invalidate();
    RequestAlign();
  }
}

void TWinControl::WMWindowPosChanging(TWindowPos& APos) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csDestroying)) return;
  if ((APos.Flags & SWP_NOSIZE) != 0) return;
  int width = APos.cx, height = APos.cy;
  if (!CheckNewSize(width, height)) {
    // A refused size drops only the size part; a move in the same request still goes through.
    APos.Flags |= SWP_NOSIZE;
    return;
  }
  if (Align() == alNone) {
    const TAnchors anchors = Anchors();
    const bool cutWidth = width != APos.cx && anchors.Contains(akRight);
    const bool cutHeight = height != APos.cy && anchors.Contains(akBottom);
    // A request without a move carries no usable position, so the current one is filled in before
    // the shift below is added to it.
    if ((cutWidth || cutHeight) && (APos.Flags & SWP_NOMOVE) != 0) {
      APos.X = Left();
      APos.Y = Top();
      APos.Flags &= ~SWP_NOMOVE;
    }
    // The anchored edge stays where the asked size would have put it.
    if (cutWidth) APos.X += anchors.Contains(akLeft) ? (APos.cx - width) / 2 : APos.cx - width;
    // Anchored at the bottom only, an asked height of 100 limited to 80 moves Y down by 20.
    // Anchored at both ends, the difference is shared and Y moves by 10. A height raised by the
    // limits shifts it upwards in the same way.
    if (cutHeight) APos.Y += anchors.Contains(akTop) ? (APos.cy - height) / 2 : APos.cy - height;
  }
  APos.cx = width;
  APos.cy = height;
}

void TWinControl::WMWindowPosChanged(const TWindowPos& APos) {
  const TComponentRef<TWinControl> self(this);
  // Move and size are stored and announced separately, the move first with the old size, and each
  // only when it really changes something.
  if ((APos.Flags & SWP_NOMOVE) == 0 && (APos.X != Left() || APos.Y != Top())) {
    StoreBounds(APos.X, APos.Y, Width(), Height());
    Perform(WM_MOVE, 0, PointToLParam({APos.X, APos.Y}));
    if (!self) return;
  }
  if ((APos.Flags & SWP_NOSIZE) == 0 && (APos.cx != Width() || APos.cy != Height())) {
    StoreBounds(Left(), Top(), APos.cx, APos.cy);
    Perform(WM_SIZE, 0, PointToLParam({APos.cx, APos.cy}));
    if (!self) return;
  }
  // The stored limits must admit the size now in force, or the next check would change it again.
  // While loading, the limits being read stay untouched.
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
    Constraints().WidenTo(Width(), Height());
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Alignment asked for during loading was only flagged, so it is made up here.
  if (ControlState().Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::PaddingChanged() {
  Realign();
  Invalidate();
}

// Searches from the front: the windowed children first, if allowed, then the plain ones, each list
// from its end. Returns nullptr when no child is hit.
TControl* TWinControl::ControlAtPos(TPoint APos, bool AAllowDisabled, bool AAllowWinControls) const {
  const auto hits = [&](TControl* c) {
    if (!c->Visible() || !(c->Enabled() || AAllowDisabled)) return false;
    const TRect r = c->BoundsRect();
    if (!r.Contains(APos)) return false;
    // The point is given relative to the child, which can refuse it and let the one behind be
    // found.
    return c->Perform(CM_HITTEST, 0, PointToLParam(APos - r.TopLeft())) != 0;
  };
  if (AAllowWinControls)
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
      if (hits(*it)) return *it;
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (hits(*it)) return *it;
  return nullptr;
}

void TWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// Sends the wheel to this control as CM_MOUSEWHEEL, which ends in DoMouseWheel, and passes on
// whether it was handled.
void TWinControl::MouseWheelHandler(TMessage& AMessage) {
  AMessage.Result = Perform(CM_MOUSEWHEEL, AMessage.WParam, AMessage.LParam);
}

void TWinControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_KEYDOWN: {
      auto key = static_cast<std::uint16_t>(AMessage.WParam);
      KeyDown(key, KeyMessageShift(AMessage));
      // The handler may have changed the key, for instance to 0 to swallow it, so the value goes
      // back into the message for the caller to read.
      AMessage.WParam = key;
      return;
    }
    case WM_KEYUP: {
      auto key = static_cast<std::uint16_t>(AMessage.WParam);
      KeyUp(key, KeyMessageShift(AMessage));
      AMessage.WParam = key;
      return;
    }
    case WM_CHAR: {
      auto key = static_cast<char16_t>(AMessage.WParam);
      KeyPress(key);
      AMessage.WParam = key;
      return;
    }
    case WM_MOUSEWHEEL:
      MouseWheelHandler(AMessage);
      return;
    case WM_MOUSEHWHEEL:
      return;  // no screen scrolls sideways by wheel
    case WM_WINDOWPOSCHANGING:
      WMWindowPosChanging(*ParamObject<TWindowPos>(AMessage.LParam));
      return;
    case WM_WINDOWPOSCHANGED:
      // Without a record there is nothing to store, as the sender has already set the bounds.
      if (AMessage.LParam) WMWindowPosChanged(*ParamObject<TWindowPos>(AMessage.LParam));
      return;
    case WM_MOVE:
      UpdateAnchorRules();
      UpdateExplicitBounds();
      return;
    case WM_SIZE: {
      const TComponentRef<TWinControl> self(this);
      // The children are laid out before Resize, so its handler sees them in their new places.
      Realign();
      if (self && !ComponentState().Contains(csLoading)) Resize();
      return;
    }
    default:
      TControl::Dispatch(AMessage);
  }
}
