#pragma once
// The toolkit's tree: TCGScene (the one visible window, which owns the rendering context and
// draws the whole tree), TCGWinControl (windowless containers: panels, frames, scroll boxes,
// the scene itself), TCGControl (windowless leaf controls) and TCGPanel.
//
// Mouse routing: every input arrives at the scene's window and goes down the tree; while a
// control holds the capture, the messages go straight to the container that holds it (or to
// the control's parent), in scene coordinates, and that container corrects them
// (CorrectMouseEvent). The scene synthesises double clicks. Keys go to the key control, or,
// without one, to every visible enabled container; Enter and Esc go on to the containers after
// the key control unless its handler took the press (set the key to 0).

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGMessages.h"
#include "CustomGraphicVCL/ContextController.h"
#include "CustomGraphicVCL/Controls.h"
#include "CustomGraphicVCL/GraphicContext.h"

class TCGBorderTemplate;
class TCGFontGenerator;
class TCGScene;
class TCGWinControl;
class TPlatformWindow;
class TTimer;
struct TPlatformEvent;

// The padding of toolkit controls and containers: asked for its control's bounds it reports
// the content area inside the padding.
class TCustomPadding : public TPadding {
public:
  using TPadding::TPadding;
  std::int32_t GetControlBound(int AIndex) const override;
};

// The base of the toolkit's leaf controls.
class TCGControl : public TControl {
public:
  explicit TCGControl(TComponent* AOwner);
  ~TCGControl() override;

  // The parent container's scene; nullptr without a parent.
  TCGScene* GetScene() const;
  TCGScene* Scene() const { return GetScene(); }
  // A scene, a container or nothing; anything else is refused before the parent changes.
  void SetParent(TWinControl* AParent) override;

  TCGBorderTemplate* Border() const { return FBorder; }
  void SetBorder(TCGBorderTemplate* Value);
  TCustomPadding& Padding() { return *FPadding; }
  void SetPadding(const TMargins& Value) { FPadding->Assign(Value); }
  TGeneric2DObject* Background() const { return FBackground.Value(); }
  void SetBackground(TGeneric2DObject* Value);
  // The control whose text shows this control's hint while the mouse is over it.
  TControl* AutoHint() const { return FAutoHint.Get(); }
  void SetAutoHint(TControl* Value) { FAutoHint = Value; }
  // The control interprets clicks on its own items (lists, grids).
  bool IsMultyControl() const { return FIsMultyControl; }
  void SetIsMultyControl(bool Value) { FIsMultyControl = Value; }

  // At run time a hidden control, or one without a scene, asks for no frame.
  void Invalidate() override;
  // The control's rectangle in scene coordinates.
  virtual TRect GetClientRectWithOffset() const;
  // Background, content (DoRender), border.
  void Render(TCGContextBase* Context);
  // The leaf control whose Render runs on the main thread, null between them: what hears the
  // texts being drawn (TTextDrawHook) learns whose they are.
  static const TCGControl* Drawing();
  // Releases the control's drawables from the context.
  virtual void FreeContext(TCGContextBase* Context);

  // Keys from the scene while this is its key control; the base does nothing.
  virtual void DoLostFocus() {}
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift) {}
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift) {}
  virtual void KeyPress(char16_t& Key) {}
  // Moves each side of ARect inward by the padding.
  virtual void AdjustClientRect(TRect& ARect) const;
  // Multi-controls: the scene hands them their own click sequences.
  virtual void ResetInlineMouseEvent() {}
  virtual std::uint32_t TransformInlineMouseEvent(const TMessage& AMessage) { return AMessage.Msg; }

  void Dispatch(TMessage& AMessage) override;

protected:
  // Draws the content into R (scene coordinates, inside the padding).
  virtual void DoRender(TCGContextBase* Context, const TRect& R) = 0;
  TContextController<TGeneric2DObject>& BackgroundController() { return FBackground; }

private:
  TCGBorderTemplate* FBorder = nullptr;
  TComponentRef<TControl> FAutoHint;
  std::unique_ptr<TCustomPadding> FPadding;
  TContextController<TGeneric2DObject> FBackground;
  bool FIsMultyControl = false;
};

// The base of every container of the toolkit.
class TCGWinControl : public TWinControl {
public:
  explicit TCGWinControl(TComponent* AOwner);
  ~TCGWinControl() override;

  virtual TCGScene* GetScene() const;
  TCGScene* Scene() const { return GetScene(); }
  // The container's top-left corner in scene coordinates (scroll boxes add their offset).
  virtual TPoint GetClientOffset() const;
  virtual TRect GetClientRectWithOffset() const;
  void SetParent(TWinControl* AParent) override;
  void ValidateInsert(TControl* AControl) override;
  // Checks of a new parent, before it changes.
  virtual void SceneChanged(TWinControl* AParent);
  virtual void ValidateParent(TWinControl* AParent);

  TCGFontGenerator* Font() const { return FFontGenerator; }
  virtual void SetFontGenerator(TCGFontGenerator* Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TCGBorderTemplate* Border() const { return FBorder; }
  void SetBorder(TCGBorderTemplate* Value);
  TGeneric2DObject* Background() const { return FBackground.Value(); }
  void SetBackground(TGeneric2DObject* Value);
  // Called after the container's part of the tree released its rendering objects.
  TNotifyEvent OnFreeContext;

  // Background over the whole rectangle, the children (inside the padding), the border.
  virtual void Render(TCGContextBase* Context);
  // Leaf children first (list order), then containers (list order): leaves lie under them.
  void RenderChild(TCGContextBase* Context);
  virtual void FreeContext(TCGContextBase* Context);
  void Invalidate() override;

  void WndProc(TMessage& AMessage) override;
  void Dispatch(TMessage& AMessage) override;

  // The child container under APos (client coordinates), the last first.
  TCGWinControl* WinControlAtPos(TPoint APos, bool AAllowDisabled) const;
  // The cursor for APos: a child container's, else the leaf's under it, else the own.
  TCursor CursorAt(TPoint APos) const;

protected:
  // A captured mouse message arrives in scene coordinates; made relative to the container.
  virtual void CorrectMouseEvent(TMessage& Message);
  // Stores the font component and tells every child (CM_PARENTFONTCHANGED).
  void ChangeFontGenerator(TCGFontGenerator* Value);
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void MouseWheelHandler(TMessage& AMessage) override;
  // The container's own window holds the capture: the capture control is the container or
  // one of its leaf children.
  bool HoldsCapture() const;
  // Enter/leave tracking with the control now under the mouse.
  void ProcessMouseMove(TControl* AControl, TControl* ACapture);
  void ProcessMouseLeave();
  void ProcessMouseLocalLeave();
  // Asks for a leave notification when the mouse first comes in (the scene's window).
  virtual void RequestMouseLeave() {}
  // How far the children are shifted from their own positions (scroll boxes scroll them).
  virtual TPoint ScrollShift() const { return {}; }
  TContextController<TGeneric2DObject>& BackgroundController() { return FBackground; }

private:
  bool IsWinControlMouseMsg(TMessage& AMessage);
  bool IsControlMouseMsg(TMessage& AMessage);
  void NotifyChildren(std::uint32_t AMsg);

  TCGFontGenerator* FFontGenerator = nullptr;
  bool FParentFont = true;
  TCGBorderTemplate* FBorder = nullptr;
  TContextController<TGeneric2DObject> FBackground;
  bool FMouseInside = false;
};

// The plain container.
class TCGPanel : public TCGWinControl {
public:
  using TCGWinControl::TCGWinControl;
};

// The root of a tree and its one native window with the rendering context.
class TCGScene : public TCGWinControl {
public:
  explicit TCGScene(TComponent* AOwner);
  ~TCGScene() override;

  // Creates the window, then the context from the registered class, tells the context
  // subscribers and OnCreateContext. A failure of the context leaves no window behind.
  void HandleNeeded();
  bool HandleAllocated() const { return FWindow != nullptr; }
  // Tears the rendering side down (DoFreeContext) and destroys the window.
  void DestroyHandle();
  TPlatformWindow* Window() const { return FWindow.get(); }
  TCGContextBase* GraphicContext() const { return FContext.get(); }
  bool IsRenderingContextAvailable() const;

  TCGScene* GetScene() const override { return const_cast<TCGScene*>(this); }
  TPoint GetClientOffset() const override { return {0, 0}; }
  TPoint GetClientOrigin() const override { return {0, 0}; }
  void SceneChanged(TWinControl* AParent) override {}
  void ValidateParent(TWinControl* AParent) override {}
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) override;

  // A new frame at the next pass of the message loop.
  void Invalidate() override;
  // Draws one frame now (the window's paint).
  void Paint();

  // The deferred-free list: run at the end of every frame and at teardown.
  void AddToFreeContext(TFreeContextEvent Value);
  void QueueFreeContext();
  std::size_t PendingFreeContextCount() const { return FToFreeContextList.size(); }
  // Context subscribers, one per subscriber object, called in subscription order.
  void SubscribeToContext(const void* ASubscriber, TCustomContextEvent ACallBack);
  void UnsubscribeToContext(const void* ASubscriber);
  std::size_t ContextSubscriberCount() const { return FContextEventList.size(); }
  void DoFreeContext();
  void FreeContext(TCGContextBase* Context) override;

  TCGControl* KeyControl() const { return FKeyControl.Get(); }
  // The previous key control hears DoLostFocus.
  void SetKeyControl(TCGControl* AControl);
  // Ends every input the scene holds, before what is on top of it changes (the dialog stack
  // calls it whenever it shows or closes a dialog, waits or stops a game): the control
  // holding the mouse capture hears WM_CANCELMODE, so a pressed button goes up without a
  // click; the capture is released, the window's capture too; the key control is cleared;
  // the controls under the mouse hear it leave. The press before it is cut off: a press of the
  // same button at its place (within kDoubleClickRadius) within the double-click time, the
  // second click of a double click, reaches nothing, nor does its release.
  void ResetCapture();

  // How far, in pixels along each axis, the second press of a double click may lie from the first.
  static constexpr std::int32_t kDoubleClickRadius = 4;
  // When the system took the mouse input being routed (its event's time), else now.
  std::uint32_t InputTime() const;
  // Milliseconds from one input's time to a later one's. Each time is read from two clocks at
  // the instant it is handled, so a later input may read up to a moment earlier: that counts
  // as at once.
  static std::uint32_t InputTimeBetween(std::uint32_t AEarlier, std::uint32_t ALater);
  // Double clicks: a press on the control that was pressed and released last, within the
  // double-click time, becomes a double click. Presses are timed by when the system took them,
  // so a second press handled late, behind a first click that took long, still counts.
  std::uint32_t TransformMouseEvent(std::uint32_t AMsg, TControl* AControl);
  std::uint32_t TransformMouseEvent(const TMessage& AMessage, TCGControl* AControl);
  // Sets the window's cursor for the control under the mouse.
  void UpdateCursor();

  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  std::uint32_t ClearMask() const { return FClearMask; }
  void SetClearMask(std::uint32_t Value) { FClearMask = Value; }
  float ClearAlpha() const { return FClearAlpha; }
  void SetClearAlpha(float Value) { FClearAlpha = Value; }
  std::uint32_t RepeatTimer() const;
  void SetRepeatTimer(std::uint32_t Value);

  TNotifyEvent OnPaint;
  TNotifyEvent OnCreateContext;
  TNotifyEvent OnRepeatTimer;
  // The user asked to close the window.
  TNotifyEvent OnClose;
  // The window system told the window's frame anew (TPlatformWindow::FrameExtents).
  TNotifyEvent OnFrameChanged;

  void Dispatch(TMessage& AMessage) override;

protected:
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void ReleaseRecordsOf(TControl* AControl, bool ARemoved) override;
  void RequestMouseLeave() override;
  void CorrectMouseEvent(TMessage& Message) override {}

private:
  void HandleEvent(const TPlatformEvent& AEvent);
  // Whether a press or release that reached the window at ATime goes no further: the second
  // click of a double click whose first one was cut off by ResetCapture.
  bool DropsButton(std::uint32_t AMsg, TPoint APos, std::uint32_t ATime);
  // Sends a mouse message down the tree; ATime is when the system took the input (none: now).
  void RouteMouse(TMessage& AMessage, std::optional<std::uint32_t> ATime = std::nullopt);
  void DoRepeatTimer();
  void UpdateTimer();

  std::unique_ptr<TPlatformWindow> FWindow;
  std::unique_ptr<TCGContextBase> FContext;
  bool FMouseInControl = false;
  bool FDoubleBuffered = true;
  std::uint32_t FClearMask = 0;
  float FClearAlpha = 1.0f;
  std::vector<TFreeContextEvent> FToFreeContextList;
  std::vector<std::pair<const void*, TCustomContextEvent>> FContextEventList;
  TComponentRef<TCGControl> FKeyControl;
  // Enter and Esc whose press the key control took: their release stays away from the windows.
  std::vector<std::uint16_t> FTakenKeys;
  std::unique_ptr<TTimer> FTimer;
  bool FIsContextInitialized = false;
  std::uint32_t FLastMouseClickMessage = 0;
  TComponentRef<TControl> FLastMouseControl;
  std::uint32_t FLastMouseTime = 0;
  // When the system took the mouse input being routed, which double clicks are timed by.
  std::optional<std::uint32_t> FInputTime;
  // The last press that reached the window, whatever took it, and whether what lay under it has
  // changed since (ResetCapture); the release of a dropped press, dropped too.
  struct TPress {
    std::uint32_t Msg = 0;
    std::uint32_t Tick = 0;
    TPoint Pos;
    bool Cut = false;
  } FLastPress;
  std::uint32_t FDroppedRelease = 0;
  bool FResizingWindow = false;
};
