#pragma once
// The control machinery the toolkit stands on: controls with bounds, alignment, anchors,
// constraints, margins, visibility and enabling, message dispatch and scaling; containers with
// their child lists, suspendable alignment, keys and the mouse wheel; the mouse capture.
//
// Ownership: a control is owned by its owner component (TComponent); its parent container
// destroys it as well when the container goes first. Everything runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/Classes.h"
#include "CustomGraphicVCL/Graphics.h"
#include "CustomGraphicVCL/Messages.h"
#include "platform/Input.h"

class TControl;
class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csClickEvents, csFramed, csSetCaption, csOpaque, csDoubleClicks,
  csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents, csParentBackground,
  csPannable, csAlignWithMargins, csGestures,
};
using TControlStyle = TSet<TControlStyleItem>;

enum TControlStateItem { csLButtonDown, csClicked, csAlignmentNeeded, csAligning, csCreating };
using TControlState = TSet<TControlStateItem>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TConstrainedResizeEvent =
    std::function<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>;

// Four distances around a control (margins outside it, padding inside a container).
class TMargins {
public:
  TMargins(TControl* AControl, std::int32_t ADefault);
  virtual ~TMargins() = default;

  std::function<void()> OnChange;

  TControl* Control() const { return FControl; }
  std::int32_t Left() const { return FLeft; }
  std::int32_t Top() const { return FTop; }
  std::int32_t Right() const { return FRight; }
  std::int32_t Bottom() const { return FBottom; }
  void SetLeft(std::int32_t AValue) { SetBounds(AValue, FTop, FRight, FBottom); }
  void SetTop(std::int32_t AValue) { SetBounds(FLeft, AValue, FRight, FBottom); }
  void SetRight(std::int32_t AValue) { SetBounds(FLeft, FTop, AValue, FBottom); }
  void SetBottom(std::int32_t AValue) { SetBounds(FLeft, FTop, FRight, AValue); }
  // One change notification for all four.
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom);
  void Assign(const TMargins& ASource) { SetBounds(ASource.FLeft, ASource.FTop, ASource.FRight, ASource.FBottom); }
  void ChangeScale(std::int32_t M, std::int32_t D);

  // The control's bounds as alignment sees them: 0-3 left, top, width, height; 4-7 the same
  // from the explicit (designed) bounds; other indexes 0.
  virtual std::int32_t GetControlBound(int AIndex) const;
  std::int32_t ControlLeft() const { return GetControlBound(0); }
  std::int32_t ControlTop() const { return GetControlBound(1); }
  std::int32_t ControlWidth() const { return GetControlBound(2); }
  std::int32_t ControlHeight() const { return GetControlBound(3); }

private:
  TControl* FControl;
  std::int32_t FLeft, FTop, FRight, FBottom;
};

// The space inside a container kept free of aligned children.
class TPadding : public TMargins {
public:
  explicit TPadding(TControl* AControl) : TMargins(AControl, 0) {}
};

// Limits of a control's size; 0 means no limit.
class TSizeConstraints {
public:
  std::function<void()> OnChange;

  std::int32_t MinWidth() const { return FMinWidth; }
  std::int32_t MinHeight() const { return FMinHeight; }
  std::int32_t MaxWidth() const { return FMaxWidth; }
  std::int32_t MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(std::int32_t AValue);
  void SetMinHeight(std::int32_t AValue);
  void SetMaxWidth(std::int32_t AValue);
  void SetMaxHeight(std::int32_t AValue);
  // Widens the limits to take a size the control already has, without notification.
  void WidenTo(std::int32_t AWidth, std::int32_t AHeight);
  void ChangeScale(std::int32_t M, std::int32_t D);

private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::int32_t FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// The control that holds the mouse capture (a leaf or a container), or nullptr.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* AControl);
// Ends a press held inside AControl (AControl itself included): the capture control hears
// WM_CANCELMODE (its press ends without a click) and the capture is released. A container
// that is hidden or disabled does this, so a press inside it cannot keep the mouse.
void CancelCaptureInside(TControl* AControl);

// Where a hint of ASize stands: at AAt, shifted so that it lies inside AArea (at its top-left
// when it is larger).
TPoint KeepInside(TPoint AAt, TSize ASize, const TRect& AArea);
// Where a hint of ASize for the thing at AAnchor (a control, or the pointer) stands: AGap below
// it, left-aligned with it; right above it when only there it fits inside AArea; then kept
// inside. AOpened, when not empty, is what the control opened beside it, which its hint never
// covers: the hint stands below or above the two together.
TPoint PlaceHint(const TRect& AAnchor, TSize ASize, const TRect& AArea, std::int32_t AGap,
                 const TRect& AOpened = {});

// The base of every control.
class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  // True when AAncestor is this control or one of its parents.
  bool IsInside(const TControl* AAncestor) const;

  std::int32_t Left() const { return FLeft; }
  std::int32_t Top() const { return FTop; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  void SetLeft(std::int32_t AValue) { SetBounds(AValue, FTop, FWidth, FHeight); }
  void SetTop(std::int32_t AValue) { SetBounds(FLeft, AValue, FWidth, FHeight); }
  void SetWidth(std::int32_t AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  void SetHeight(std::int32_t AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  virtual void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The bounds last set by code or layout, not by alignment or anchoring.
  TRect ExplicitBounds() const { return Bounds(FExplicitLeft, FExplicitTop, FExplicitWidth, FExplicitHeight); }
  virtual TRect GetClientRect() const;
  std::int32_t ClientWidth() const { return GetClientRect().Width(); }
  std::int32_t ClientHeight() const { return GetClientRect().Height(); }
  // The client area's top-left in the coordinates of the root window.
  virtual TPoint GetClientOrigin() const;
  TPoint ClientToScreen(TPoint P) const { return P + GetClientOrigin(); }
  TPoint ScreenToClient(TPoint P) const { return P - GetClientOrigin(); }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign AValue);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors AValue);
  bool AlignWithMargins() const { return FAlignWithMargins; }
  void SetAlignWithMargins(bool AValue);
  TMargins& Margins() { return FMargins; }
  const TMargins& Margins() const { return FMargins; }
  TSizeConstraints& Constraints() { return FConstraints; }
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool AValue);

  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible together with every parent.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);

  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& AValue) { SetText(AValue); }
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& AValue) { FHint = AValue; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool AValue) { FShowHint = AValue; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor AValue);

  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle AValue) { FControlStyle = AValue; }
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState AValue) { FControlState = AValue; }

  bool MouseCapture() const { return GetCaptureControl() == this; }
  void SetMouseCapture(bool AValue);

  // Sends a message through WndProc and answers its result.
  std::intptr_t Perform(std::uint32_t AMsg, std::intptr_t AWParam = 0, std::intptr_t ALParam = 0);
  // The entry of every message; containers route mouse messages here.
  virtual void WndProc(TMessage& AMessage);
  // Runs the handler of AMessage (each class handles its messages and passes the rest on).
  virtual void Dispatch(TMessage& AMessage);
  // What happens to a message nobody handled.
  virtual void DefaultHandler(TMessage& AMessage) {}

  virtual void Invalidate();
  void BringToFront();
  void SendToBack();
  // Asks the parent to align its children again.
  void RequestAlign();
  // Brings the size in line with AutoSize and the constraints.
  virtual void AdjustSize();
  // Scales the position, size, constraints and margins by M/D.
  virtual void ChangeScale(std::int32_t M, std::int32_t D);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;

protected:
  friend class TWinControl;

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void Resize();
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight) { return true; }
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // The size check of SetBounds: the resize event, the constraints and AutoSize; false refuses.
  bool CheckNewSize(int& NewWidth, int& NewHeight);
  void DoConstrainedResize(int& NewWidth, int& NewHeight);
  void UpdateAnchorRules();
  void UpdateExplicitBounds();
  // Stores new bounds as they are (the emulated window positions of containers use it).
  void StoreBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
  bool AnchorMove() const { return FAnchorMove; }

private:
  void HandleMouseDown(TMessage& AMessage, TMouseButton AButton, TShiftState AExtra);
  void HandleMouseUp(TMessage& AMessage, TMouseButton AButton);
  void ConstraintsChanged();

  TWinControl* FParent = nullptr;
  std::int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::int32_t FExplicitLeft = 0, FExplicitTop = 0, FExplicitWidth = 0, FExplicitHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  TPoint FAnchorRules;
  TPoint FOriginalParentSize;
  bool FAnchorMove = false;
  bool FAlignWithMargins = false;
  TMargins FMargins;
  TSizeConstraints FConstraints;
  bool FAutoSize = false;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FText;
  TColor FColor = clWindow;
  std::string FHint;
  bool FShowHint = false;
  TCursor FCursor = crDefault;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csGestures};
  TControlState FControlState;
  int FWheelAccumulator = 0;
};

// Suspends a container's alignment for a block (resumed however the block is left).
class TAlignSuspension {
public:
  explicit TAlignSuspension(TWinControl& AControl);
  ~TAlignSuspension();
  TAlignSuspension(const TAlignSuspension&) = delete;
  TAlignSuspension& operator=(const TAlignSuspension&) = delete;

private:
  TWinControl& FControl;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // Leaf (non-container) children first, then the containers, each list in insertion order.
  int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
  TControl* Controls(int AIndex) const;
  const std::vector<TControl*>& LeafControls() const { return FControls; }
  const std::vector<TWinControl*>& WinControls() const { return FWinControls; }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Refuses a child that this container cannot hold (raises).
  virtual void ValidateInsert(TControl* AControl) {}

  TPadding& Padding() { return *FPadding; }
  const TPadding& Padding() const { return *FPadding; }
  // The client rectangle left for aligned children (less the padding).
  virtual void AdjustClientRect(TRect& ARect) const;

  // Alignment: suspended while DisableAlign calls outnumber EnableAlign calls; the last
  // EnableAlign runs what was asked meanwhile.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  void Realign() { AlignControl(nullptr); }
  void AlignControl(TControl* AControl);
  void ScaleBy(std::int32_t M, std::int32_t D);
  void ChangeScale(std::int32_t M, std::int32_t D) override;
  void AdjustSize() override;
  // Containers move and size through an emulated window position: WM_WINDOWPOSCHANGING (size
  // check, anchor correction), then WM_WINDOWPOSCHANGED (WM_MOVE, WM_SIZE, constraints).
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) override;
  void SetWindowPosCustom(std::int32_t X, std::int32_t Y, std::int32_t cx, std::int32_t cy, std::uint32_t AFlags);

  // The child under APos (client coordinates): containers first, the last first, then leaf
  // controls; only visible ones that answer CM_HITTEST.
  TControl* ControlAtPos(TPoint APos, bool AAllowDisabled, bool AAllowWinControls = false) const;
  // The child last recorded as under the mouse.
  TControl* MouseControl() const { return FMouseControl.Get(); }

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void Dispatch(TMessage& AMessage) override;

protected:
  friend class TControl;

  virtual void AlignControls(TControl* AControl, TRect& ARect);
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  // The wheel entry of a container (WM_MOUSEWHEEL).
  virtual void MouseWheelHandler(TMessage& AMessage);
  // A control inside this container was removed (ARemoved) or hidden: this container and its
  // parents drop every record of it and of what lies inside it.
  virtual void ReleaseRecordsOf(TControl* AControl, bool ARemoved);
  void SetMouseControl(TControl* AControl) { FMouseControl = AControl; }

  void Loaded() override;
  // Puts APadding (a descendant) in place of the padding object, keeping its values.
  void ReplacePadding(std::unique_ptr<TPadding> APadding);

private:
  void PaddingChanged();
  void WMWindowPosChanging(TWindowPos& APos);
  void WMWindowPosChanged(const TWindowPos& APos);

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FWinControls;
  std::unique_ptr<TPadding> FPadding;
  int FAlignLevel = 0;
  TComponentRef<TControl> FMouseControl;
};
