#pragma once
// The scroll-bar state every scrolling control shares: one axis (TSrollStatus), one bar with
// its arrows and thumb (TScrollBarStatus), and the pair of bars of a control (THVScrolls).
// Positions are in the owning control's own coordinates; only drawing takes an origin.

#include <cstdint>
#include <functional>

#include "platform/Input.h"
#include "core/Types.h"

class TCGContextBase;
class TCGScrollBarTemplate;
class TComponent;
class TControl;

enum TScrollBarState { sbsDefault, sbsActive, sbsPressed, sbsDisabled };
// The track, the arrow at the start (top or left), the arrow at the end, the thumb.
enum TScrollBarElement { sbeBackground, sbeUp, sbeDown, sbePage };

// How held arrows and automatic scrolling step.
struct TAutoScrollOptions {
  std::uint32_t RepeatDelay = 0;  // milliseconds before auto-repeat starts
  bool IsRelative = false;        // steps are FloatOffset of the scroll length, else IntOffset pixels
  std::int32_t IntOffset = 0;
  float FloatOffset = 0.0f;
};

struct TSrollStatus;
// Called when an axis's offset changed.
using TOnScrollOffsetChanged = std::function<void(TSrollStatus* AScropStatus)>;

// One scroll axis: the offset into content that is ScrollLength longer than the view.
struct TSrollStatus {
  std::uint32_t RepeatTimerValue = 0;  // tick count at which the current press began
  bool DoRepeat = false;               // auto-repeat has started
  TOnScrollOffsetChanged OnScrollOffsetChanged;
  std::int32_t ScrollOffset = 0;  // 0..ScrollLength
  std::int32_t ScrollLength = 0;  // content extent minus visible extent, not below 0

  // The offset as a fraction of the length (0 when the length is 0).
  float GetOffset() const;
  // Moves to the fraction Value of the length (rounded, halves to even), clamped.
  void SetOffset(float Value);
  // Moves by AOffset pixels, clamped.
  void DoOffset(std::int32_t AOffset);
  // One step toward 0 / toward ScrollLength; a relative step too small to move still moves a pixel.
  void AutoScrollGoDown(const TAutoScrollOptions& AOptions);
  void AutoScrollGoUp(const TAutoScrollOptions& AOptions);
  // A repeat tick while a press is held: steps once RepeatDelay has passed since the press.
  void RepeatTimer(bool AIsDown, const TAutoScrollOptions& AOptions);

private:
  void MoveTo(std::int32_t AOffset);
};

// One scroll bar: its place, which element holds the press and how each element looks.
struct TScrollBarStatus {
  TSrollStatus ScrollStatus;
  TRect FBounds;  // in the owner's own coordinates
  TScrollBarElement Captured = sbeBackground;
  TCGScrollBarTemplate* Template = nullptr;
  TScrollBarState ElementState[4] = {sbsDefault, sbsDefault, sbsDefault, sbsDefault};
  bool IsVertical = false;
  std::int32_t LastX = 0;  // where the thumb was grabbed: along the bar from its top-left,
  std::int32_t LastY = 0;  // and across the bar from its edge
  bool Enabled = false;    // shown and active

  const TRect& Bounds() const { return FBounds; }
  std::int32_t ScrollOffset() const { return ScrollStatus.ScrollOffset; }
  std::int32_t ScrollLength() const { return ScrollStatus.ScrollLength; }
  // The template's button size; 0 without a template.
  std::int32_t ButtonSize() const;

  bool MouseInScrollArea(std::int32_t X, std::int32_t Y) const { return FBounds.Contains({X, Y}); }
  // True when the bar took the press (an arrow or the thumb); a click on the track jumps there.
  bool MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y,
                 const TAutoScrollOptions& AOptions);
  void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  // Auto-repeat of a held arrow while the pointer stays on it.
  void RepeatTimer(const TAutoScrollOptions& AOptions);
  // Presses the start / end arrow as if held (automatic scrolling).
  void AutoScrollUp();
  void AutoScrollDown();
  // Places the bar; its thickness is the template's button size. Nothing without a template.
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
  // Draws the bar at its bounds moved by AOrigin.
  void DoRender(TCGContextBase* AContext, TPoint AOrigin);

private:
  std::int32_t Along(std::int32_t X, std::int32_t Y) const;  // distance from the start edge
  std::int32_t Length() const { return IsVertical ? FBounds.Height() : FBounds.Width(); }
  std::int32_t ThumbTravel() const { return Length() - 3 * ButtonSize(); }
  std::int32_t ThumbStart() const;  // from the start edge
  bool HasThumb() const { return ThumbTravel() >= ButtonSize(); }
  void ResetStates();
};

// The vertical and horizontal bars of one control.
struct THVScrolls {
  TScrollBarStatus Vertical;
  TScrollBarStatus Horizontal;

  THVScrolls() { Vertical.IsVertical = true; }
  void SetOnScrollOffsetChanged(const TOnScrollOffsetChanged& Value);

  // Fits the bars to the view R (after padding) and the content extent.
  void ReAlign(const TRect& R, std::int32_t RealWidth, std::int32_t RealHeight);
  // Takes the room of the enabled bars off R.
  void AdjustClientRect(TRect& R) const;
  // The shift applied to the content: (-horizontal offset, -vertical offset).
  TPoint Offset() const { return {-Horizontal.ScrollOffset(), -Vertical.ScrollOffset()}; }
  // A wheel delta: the vertical axis, or the horizontal one when there is no vertical bar.
  void DoVericalOffset(std::int32_t Offset);
  void DoHorizontalOffset(std::int32_t Offset);
  bool MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y,
                 const TAutoScrollOptions& AOptions);
  void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  // Ends a press of either bar as a release away from both (the press was cancelled).
  void CancelPress();
  bool MouseInScrollArea(std::int32_t X, std::int32_t Y) const;
  void RepeatTimer(const TAutoScrollOptions& AOptions);
  // Draws the enabled bars with the owner's unscrolled top-left at (X, Y).
  void DoRender(TCGContextBase* AContext, std::int32_t X, std::int32_t Y);

  // Gives one bar a template on behalf of AUser, who then hears when a template goes
  // (CM_COMPONENTDESTROYING). False when the template did not change.
  bool SetTemplate(TScrollBarStatus& ABar, TCGScrollBarTemplate* Value, TControl* AUser);
  // A template of AUser is being destroyed: every bar that used it lets go. True when any did.
  bool TemplateDestroying(const TComponent* AComponent, TControl* AUser);
};

// The content size of a scrolling control and the refits of its bars: a change refits at once,
// or once when the outermost batch closes.
struct TScrollFit {
  std::int32_t ActualWidth = 0;
  std::int32_t ActualHeight = 0;
  std::int32_t ScrollRealignCount = 0;
  bool ScrollRealignNeeded = false;
  std::function<void()> DoRealign;  // the owner's refit

  void BeginReAlignScrolls() { ++ScrollRealignCount; }
  void EndReAlignScrolls();
  // Marks a refit due and runs it unless a batch is open.
  void RequestRealign();
  void SetActualWidth(std::int32_t Value);
  void SetActualHeight(std::int32_t Value);
};
