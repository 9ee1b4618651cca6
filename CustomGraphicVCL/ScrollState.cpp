/*
 * Keeps the scroll offsets of a control's two axes and turns mouse presses, moves and timer ticks
 * on its bars into changes of them. THVScrolls passes an event to its enabled bars,
 * TScrollBarStatus finds the element under the pointer, and TSrollStatus does the clamped move and
 * reports it through OnScrollOffsetChanged. ReAlign has to run before the bars are of use, since
 * it decides which are enabled, their bounds and their ScrollLength. A press lives in Captured and
 * ElementState from MouseDown to MouseUp, and RepeatTimer reads both in between. TScrollFit
 * decides when the owner's refit runs, holding it back while a batch is open.
 */
#include "CustomGraphicVCL/ScrollState.h"

#include <algorithm>

#include "CustomGraphicVCL/SceneComponents.h"
#include "platform/Window.h"
#include "core/Checked.h"

float TSrollStatus::GetOffset() const {
  if (ScrollLength == 0) return 0.0f;
  return static_cast<float>(ScrollOffset) / static_cast<float>(ScrollLength);
}

void TSrollStatus::MoveTo(std::int32_t AOffset) {
  // std::clamp needs its low bound not above its high one, so a length of zero or less is answered
  // with 0 before it is called.
  const std::int32_t clamped = ScrollLength <= 0 ? 0 : std::clamp(AOffset, 0, ScrollLength);
  // A move that ends where it began, such as a step past either end, raises no callback.
  if (clamped == ScrollOffset) return;
  // Stored before the callback, so a handler that reads ScrollOffset sees the new position.
  ScrollOffset = clamped;
  if (OnScrollOffsetChanged) OnScrollOffsetChanged(this);
}

void TSrollStatus::SetOffset(float Value) {
  // Half of a length of 300 gives 150. The product is first held within ±1e12 so that the rounded
  // value fits 64 bits, then narrowed to the 32-bit range before the cast; MoveTo applies the real
  // limits.
  const long double wanted = static_cast<long double>(ScrollLength) * static_cast<long double>(Value);
  // Far outside the range only the clamp matters.
  MoveTo(static_cast<std::int32_t>(std::clamp<std::int64_t>(Round(std::clamp<long double>(wanted, -1e12L, 1e12L)),
                                                            INT32_MIN, INT32_MAX)));
}

void TSrollStatus::DoOffset(std::int32_t AOffset) {
  // The sum is formed in 64 bits, because a large AOffset added to ScrollOffset could overflow 32.
  MoveTo(static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(ScrollOffset) + AOffset, INT32_MIN, INT32_MAX)));
}

void TSrollStatus::AutoScrollGoDown(const TAutoScrollOptions& AOptions) {
  if (!AOptions.IsRelative) {
    DoOffset(-AOptions.IntOffset);
    return;
  }
  // Kept to detect a relative step lost in rounding: at offset 50 of 100, a FloatOffset of 0.001
  // aims at 49.9, which rounds back to 50, so the offset is then lowered by one pixel to 49.
  const std::int32_t before = ScrollOffset;
  SetOffset(GetOffset() - AOptions.FloatOffset);
  if (ScrollOffset == before && ScrollOffset > 0) --ScrollOffset;
}

void TSrollStatus::AutoScrollGoUp(const TAutoScrollOptions& AOptions) {
  if (!AOptions.IsRelative) {
    DoOffset(AOptions.IntOffset);
    return;
  }
  const std::int32_t before = ScrollOffset;
  SetOffset(GetOffset() + AOptions.FloatOffset);
  if (ScrollOffset == before && ScrollOffset < ScrollLength) ++ScrollOffset;
}

void TSrollStatus::RepeatTimer(bool AIsDown, const TAutoScrollOptions& AOptions) {
  // DoRepeat latches: with a delay of 500 and a press at tick 1000, nothing moves up to tick 1500,
  // and from 1501 each call makes one step. The pace of the repeat is therefore that of the
  // caller's timer.
  if (TicksSince(RepeatTimerValue, GetTickCount()) > AOptions.RepeatDelay) DoRepeat = true;
  if (!DoRepeat) return;
  if (AIsDown) AutoScrollGoDown(AOptions);
  else AutoScrollGoUp(AOptions);
}

// ---------------------------------------------------------------------------------------
std::int32_t TScrollBarStatus::ButtonSize() const { return Template ? Template->ButtonSize() : 0; }

std::int32_t TScrollBarStatus::Along(std::int32_t X, std::int32_t Y) const {
  return IsVertical ? Y - FBounds.Top : X - FBounds.Left;
}

// The thumb is as long as a button and moves between the two arrows. With buttons of 16 and a bar
// of 160 the travel is 160 - 48 = 112, so an offset of one half puts the thumb at 16 + 56 = 72.
std::int32_t TScrollBarStatus::ThumbStart() const {
  return ButtonSize() + static_cast<std::int32_t>(Round(static_cast<long double>(ScrollStatus.GetOffset()) * ThumbTravel()));
}

void TScrollBarStatus::ResetStates() { std::fill(std::begin(ElementState), std::end(ElementState), sbsDefault); }

// Makes no step itself. It records the press and restarts the delay clock, and RepeatTimer does
// the later stepping, so this works without a pointer on the bar.
void TScrollBarStatus::AutoScrollUp() {
  ElementState[sbeUp] = sbsPressed;
  Captured = sbeUp;
  ScrollStatus.RepeatTimerValue = GetTickCount();
  ScrollStatus.DoRepeat = false;
}

void TScrollBarStatus::AutoScrollDown() {
  ElementState[sbeDown] = sbsPressed;
  Captured = sbeDown;
  ScrollStatus.RepeatTimerValue = GetTickCount();
  ScrollStatus.DoRepeat = false;
}

bool TScrollBarStatus::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y,
                                 const TAutoScrollOptions& AOptions) {
  if (Button != mbLeft) {
    Captured = sbeBackground;
    return false;
  }
  // Cleared before the hit test, so a press that misses the bar also removes an old highlight.
  ResetStates();
  if (!MouseInScrollArea(X, Y)) return false;
  const std::int32_t s = ButtonSize();
  const std::int32_t along = Along(X, Y);
  if (along < s) {
    AutoScrollUp();
    // The start arrow moves toward offset 0: Up names the arrow, Down the direction of the number.
    ScrollStatus.AutoScrollGoDown(AOptions);
    return true;
  }
  if (along >= Length() - s) {
    AutoScrollDown();
    ScrollStatus.AutoScrollGoUp(AOptions);
    return true;
  }
  // Thumb bounds are half-open: a thumb at 72 of length 16 takes 72 to 87.
  if (HasThumb() && along >= ThumbStart() && along < ThumbStart() + s) {
    ElementState[sbePage] = sbsPressed;
    Captured = sbePage;
    // Remembers where inside the thumb it was grabbed, so that MouseMove can keep that point under
    // the pointer instead of snapping the thumb's edge to it.
    if (IsVertical) {
      LastX = X - FBounds.Left;
      LastY = along - ThumbStart();
    } else {
      LastX = along - ThumbStart();
      LastY = Y - FBounds.Top;
    }
    return true;
  }
  // The track: the content jumps to the clicked place.
  const std::int32_t span = Length() - 2 * s;
  // On a bar of 160 with buttons of 16 the track is 128 long, and a click at 80 gives (80 - 16) /
  // 128, one half of the length. The test avoids dividing by zero on a bar with no track.
  if (span > 0) ScrollStatus.SetOffset(static_cast<float>(along - s) / static_cast<float>(span));
  Captured = sbeBackground;
  return false;
}

void TScrollBarStatus::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
  // States are rebuilt on each move. An arrow still captured loses sbsPressed when the pointer
  // leaves it, which pauses RepeatTimer, and regains it when the pointer returns.
  ResetStates();
  // A thumb drag goes on while the pointer is outside the bar; other moves out there end here.
  if (Captured != sbePage && !MouseInScrollArea(X, Y)) return;
  const std::int32_t s = ButtonSize();
  const std::int32_t along = Along(X, Y);
  if (along >= 0 && along < s) {
    ElementState[sbeUp] = Captured == sbeUp ? sbsPressed : sbsActive;
    return;
  }
  if (along >= Length() - s && along < Length()) {
    ElementState[sbeDown] = Captured == sbeDown ? sbsPressed : sbsActive;
    return;
  }
  if (Captured == sbePage) {
    ElementState[sbePage] = sbsPressed;
    const std::int32_t grab = IsVertical ? LastY : LastX;
    const std::int32_t travel = ThumbTravel();
    // The inverse of ThumbStart: with buttons of 16, travel 112 and a grab 5 into the thumb, a
    // pointer at 77 gives (77 - 5 - 16) / 112, one half. Values beyond the ends are clamped by
    // SetOffset.
    if (travel > 0) ScrollStatus.SetOffset(static_cast<float>(along - grab - s) / static_cast<float>(travel));
    return;
  }
  if (HasThumb() && along >= ThumbStart() && along < ThumbStart() + s) ElementState[sbePage] = sbsActive;
}

void TScrollBarStatus::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (Button != mbLeft) return;
  Captured = sbeBackground;
  ScrollStatus.DoRepeat = false;
  // Run after Captured is cleared, so the element under the pointer turns from pressed to active.
  MouseMove(Shift, X, Y);
}

void TScrollBarStatus::RepeatTimer(const TAutoScrollOptions& AOptions) {
  if ((Captured == sbeUp || Captured == sbeDown) && ElementState[Captured] == sbsPressed)
    ScrollStatus.RepeatTimer(Captured == sbeUp, AOptions);
}

void TScrollBarStatus::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  if (!Template) return;
  if (IsVertical) AWidth = ButtonSize();
  else AHeight = ButtonSize();
  FBounds = ::Bounds(ALeft, ATop, AWidth, AHeight);
}

void TScrollBarStatus::DoRender(TCGContextBase* AContext, TPoint AOrigin) {
  if (!Template) return;
  // A moved copy: FBounds must stay in the owner's coordinates for hit testing.
  TRect r = FBounds;
  r.Offset(AOrigin.X, AOrigin.Y);
  const std::int32_t s = ButtonSize();
  Template->DrawBackground(r);
  Template->DrawElement(sbeUp, ElementState[sbeUp], r.TopLeft(), {s, s});
  const TPoint end = IsVertical ? TPoint(r.Left, r.Bottom - s) : TPoint(r.Right - s, r.Top);
  Template->DrawElement(sbeDown, ElementState[sbeDown], end, {s, s});
  // A thumb needs a travel of at least one button, so the bar must be four buttons long: 64 for
  // buttons of 16.
  if (!HasThumb()) return;
  const TPoint thumb = IsVertical ? TPoint(r.Left, r.Top + ThumbStart()) : TPoint(r.Left + ThumbStart(), r.Top);
  Template->DrawElement(sbePage, ElementState[sbePage], thumb, {s, s});
}

// ---------------------------------------------------------------------------------------
void THVScrolls::SetOnScrollOffsetChanged(const TOnScrollOffsetChanged& Value) {
  Vertical.ScrollStatus.OnScrollOffsetChanged = Value;
  Horizontal.ScrollStatus.OnScrollOffsetChanged = Value;
}

namespace {

// Enables an axis's bar or not, pulls its offset into the new range and places it.
void FitAxis(TScrollBarStatus& ABar, bool AEnabled, std::int32_t AContent, std::int32_t AView, const TRect& ABounds) {
  ABar.Enabled = AEnabled;
  // Content of 500 in a view of 300 can scroll by 200.
  ABar.ScrollStatus.ScrollLength = std::max(AContent - AView, 0);
  // The offset is assigned directly rather than through MoveTo, so a refit does not raise
  // OnScrollOffsetChanged.
  if (!AEnabled) ABar.ScrollStatus.ScrollOffset = 0;
  else if (ABar.ScrollStatus.ScrollOffset > ABar.ScrollStatus.ScrollLength)
    ABar.ScrollStatus.ScrollOffset = ABar.ScrollStatus.ScrollLength;
  if (AEnabled) ABar.FBounds = ABounds;
}

}  // namespace

void THVScrolls::ReAlign(const TRect& R, std::int32_t RealWidth, std::int32_t RealHeight) {
  std::int32_t w = R.Width(), h = R.Height();
  bool horizontal = false, vertical = false;
  if (Horizontal.Template) {
    horizontal = w < RealWidth;
    // Each bar takes room from the other axis. In a 100 by 100 view with bars of 10, content of
    // 120 by 95 needs the horizontal bar, which leaves a height of 90, and so the vertical one as
    // well.
    if (horizontal) h -= Horizontal.ButtonSize();
  }
  if (Vertical.Template) {
    vertical = h < RealHeight;
    if (vertical) {
      w -= Vertical.ButtonSize();
      if (Horizontal.Template) horizontal = w < RealWidth;
    }
  }
  const std::int32_t hs = Horizontal.ButtonSize(), vs = Vertical.ButtonSize();
  FitAxis(Horizontal, horizontal, RealWidth, w, TRect(R.Left, R.Bottom - hs, R.Right, R.Bottom));
  FitAxis(Vertical, vertical, RealHeight, h, TRect(R.Right - vs, R.Top, R.Right, R.Bottom));
}

void THVScrolls::AdjustClientRect(TRect& R) const {
  if (Vertical.Enabled) R.Right -= Vertical.ButtonSize();
  if (Horizontal.Enabled) R.Bottom -= Horizontal.ButtonSize();
}

void THVScrolls::DoVericalOffset(std::int32_t Offset) {
  // The sign is turned: a positive delta moves toward 0, so 120 takes an offset of 200 to 80.
  if (Vertical.Enabled) Vertical.ScrollStatus.DoOffset(-Offset);
  else DoHorizontalOffset(Offset);
}

void THVScrolls::DoHorizontalOffset(std::int32_t Offset) {
  if (Horizontal.Enabled) Horizontal.ScrollStatus.DoOffset(-Offset);
}

bool THVScrolls::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y,
                           const TAutoScrollOptions& AOptions) {
  bool taken = Horizontal.Enabled && Horizontal.MouseDown(Button, Shift, X, Y, AOptions);
  // The vertical bar sees the press only if the horizontal one did not take it, so one press is
  // not held by both.
  if (!taken && Vertical.Enabled) taken = Vertical.MouseDown(Button, Shift, X, Y, AOptions);
  return taken;
}

void THVScrolls::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
  // Both bars get each move, so the one the pointer has left can drop its highlight.
  if (Horizontal.Enabled) Horizontal.MouseMove(Shift, X, Y);
  if (Vertical.Enabled) Vertical.MouseMove(Shift, X, Y);
}

void THVScrolls::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (Horizontal.Enabled) Horizontal.MouseUp(Button, Shift, X, Y);
  if (Vertical.Enabled) Vertical.MouseUp(Button, Shift, X, Y);
}

void THVScrolls::CancelPress() {
  // Far outside the bars, yet half the minimum leaves room to subtract a coordinate without
  // overflow.
  constexpr std::int32_t away = INT32_MIN / 2;
  MouseUp(mbLeft, {}, away, away);
}

bool THVScrolls::MouseInScrollArea(std::int32_t X, std::int32_t Y) const {
  return (Horizontal.Enabled && Horizontal.MouseInScrollArea(X, Y)) ||
         (Vertical.Enabled && Vertical.MouseInScrollArea(X, Y));
}

void THVScrolls::RepeatTimer(const TAutoScrollOptions& AOptions) {
  if (Vertical.Enabled) Vertical.RepeatTimer(AOptions);
  if (Horizontal.Enabled) Horizontal.RepeatTimer(AOptions);
}

void THVScrolls::DoRender(TCGContextBase* AContext, std::int32_t X, std::int32_t Y) {
  if (Horizontal.Enabled) Horizontal.DoRender(AContext, {X, Y});
  if (Vertical.Enabled) Vertical.DoRender(AContext, {X, Y});
}

bool THVScrolls::SetTemplate(TScrollBarStatus& ABar, TCGScrollBarTemplate* Value, TControl* AUser) {
  TCGScrollBarTemplate* old = ABar.Template;
  if (old == Value) return false;
  ABar.Template = Value;
  // ABar must be one of this object's own bars, as the other one is found by its address.
  const TScrollBarStatus& other = &ABar == &Vertical ? Horizontal : Vertical;
  // One template may serve both bars: the user stays subscribed while either uses it.
  if (old && other.Template != old) old->Unsubscribe(AUser);
  if (Value) Value->Subscribe(AUser);
  return true;
}

bool THVScrolls::TemplateDestroying(const TComponent* AComponent, TControl* AUser) {
  bool any = false;
  for (TScrollBarStatus* bar : {&Vertical, &Horizontal}) {
    if (bar->Template && static_cast<const TComponent*>(bar->Template) == AComponent) {
      // With a template shared by both bars, the first pass keeps the subscription because the
      // other bar still uses it, and the second pass drops it.
      SetTemplate(*bar, nullptr, AUser);
      any = true;
    }
  }
  return any;
}

// ---------------------------------------------------------------------------------------
void TScrollFit::EndReAlignScrolls() {
  // A surplus call leaves the count at 0 instead of making it negative.
  if (ScrollRealignCount > 0) --ScrollRealignCount;
  if (ScrollRealignCount == 0 && ScrollRealignNeeded && DoRealign) DoRealign();
}

void TScrollFit::RequestRealign() {
  // Neither this method nor EndReAlignScrolls clears the flag, so it stays set until the owner
  // resets it.
  ScrollRealignNeeded = true;
  if (ScrollRealignCount == 0 && DoRealign) DoRealign();
}

void TScrollFit::SetActualWidth(std::int32_t Value) {
  // An unchanged size asks for no refit, so a DoRealign that sets the same width again does not
  // start another.
  if (Value == ActualWidth) return;
  ActualWidth = Value;
  RequestRealign();
}

void TScrollFit::SetActualHeight(std::int32_t Value) {
  if (Value == ActualHeight) return;
  ActualHeight = Value;
  RequestRealign();
}
