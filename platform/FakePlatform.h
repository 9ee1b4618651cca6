#pragma once
// A platform for tests: windows that record what they were asked to do, a clock the test
// sets, and events the test posts (delivered by the message loop like real ones).

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Window.h"

class TFakePlatform;

// A window without a display. Its public fields are what the window was told.
class TFakeWindow final : public TPlatformWindow {
public:
  explicit TFakeWindow(TFakePlatform& APlatform, const TWindowParams& AParams);
  ~TFakeWindow() override;

  TSize Size;
  bool IsVisible = false;
  std::string Title;
  TCursor Cursor = crDefault;
  bool Captured = false;
  int LeaveRequests = 0;  // TrackMouseLeave calls since the last pekMouseLeave was posted
  TPoint Pointer;         // what CursorPos answers; posted mouse events move it
  int Swaps = 0;
  int ContextsCreated = 0;
  int ContextsDeleted = 0;
  bool FailContextCreation = false;  // CreateGLContext raises EOSError
  TSize Display{1920, 1080};          // what DisplaySize answers
  TRect Work;                         // what WorkArea answers; empty: the whole display
  TRect Frame;                        // the frame the window system gives the window while it shows framed
  // The frame is told at the next pass of the message loop after the window showed framed, as a
  // window manager on X tells it, after the events queued before; else as the window shows. A
  // change posts pekFrame.
  bool FrameLate = false;
  TPoint Position;                    // the client area's top-left corner on the display
  bool Bordered = true;
  bool IsFullScreen = false;
  bool FullScreenOffered = true;      // what FullScreenAvailable answers
  bool RefuseFullScreen = false;      // SetFullScreen(true) raises EOSError, as a display may
  bool IsMaximized = false;
  int Centerings = 0;

  TSize ClientSize() const override { return Size; }
  void SetClientSize(std::int32_t AWidth, std::int32_t AHeight) override;
  bool Visible() const override { return IsVisible; }
  void SetVisible(bool AValue) override;
  void SetTitle(const std::string& ATitle) override { Title = ATitle; }
  TSize DisplaySize() const override { return Display; }
  TRect WorkArea() const override { return Work.IsEmpty() ? TRect(0, 0, Display.cx, Display.cy) : Work; }
  TRect FrameExtents() const override { return FToldFrame; }
  void MoveTo(TPoint APos) override { Position = APos; }
  void SetBordered(bool AValue) override;
  void SetFullScreen(bool AValue) override;
  bool FullScreen() const override { return IsFullScreen; }
  bool FullScreenAvailable() const override { return FullScreenOffered; }
  void Maximize() override { IsMaximized = true; }
  bool Maximized() const override { return IsMaximized; }
  // The client area in the display's middle, as SDL centres it.
  void CenterOnDisplay() override;
  void SetCursor(TCursor ACursor) override { Cursor = ACursor; }
  void SetCapture(bool ACapture) override { Captured = ACapture; }
  TPoint CursorPos() const override { return Pointer; }
  void TrackMouseLeave() override { ++LeaveRequests; }
  TGLContextHandle CreateGLContext() override;
  void MakeGLCurrent(TGLContextHandle AContext) override { FCurrent = AContext; }
  TGLContextHandle CurrentGLContext() const override { return FCurrent; }
  void DeleteGLContext(TGLContextHandle AContext) override;
  void* GetGLProcAddress(const char* AName) override { return nullptr; }
  void SwapBuffers() override { ++Swaps; }

private:
  friend class TFakePlatform;
  // Tells the frame the window has now: when it changed, pekFrame is posted.
  void TellFrame();

  TFakePlatform& FPlatform;
  TGLContextHandle FCurrent = nullptr;
  TSize FWindowedSize;  // the size before full screen
  bool FShown = false;  // the window showed once
  TRect FToldFrame;     // what FrameExtents answers
};

// A message box the program asked for.
struct TShownMessageBox {
  TMessageBoxKind Kind = mbkError;
  std::string Title;
  std::string Text;
};

class TFakePlatform final : public TPlatform {
public:
  std::uint32_t Ticks = 0;
  std::vector<TShownMessageBox> MessageBoxes;
  std::uint32_t DoubleClick = 500;
  std::string Clipboard;

  std::unique_ptr<TPlatformWindow> CreateWindow(const TWindowParams& AParams) override;
  std::uint32_t TickCount() override { return Ticks; }
  std::uint32_t DoubleClickTime() override { return DoubleClick; }
  std::string ClipboardText() override { return Clipboard; }
  void SetClipboardText(const std::string& AText) override { Clipboard = AText; }
  bool DispatchEvents(std::uint32_t ATimeoutMs) override;
  void Wake() override;
  bool ShowMessageBox(TMessageBoxKind AKind, const std::string& ATitle, const std::string& AText) override {
    MessageBoxes.push_back({AKind, ATitle, AText});
    return true;
  }

  // The windows created and not yet destroyed, oldest first.
  const std::vector<TFakeWindow*>& Windows() const { return FWindows; }
  int Wakes() const;

  // Queues AEvent for AWindow, taken now (its time is Ticks); the message loop delivers it.
  void Post(TFakeWindow& AWindow, const TPlatformEvent& AEvent);
  // The same for an event the system took at ATime, earlier than it is handled.
  void PostAt(TFakeWindow& AWindow, const TPlatformEvent& AEvent, std::uint32_t ATime);
  void MouseMove(TFakeWindow& AWindow, TPoint APos, TShiftState AShift = {});
  void MouseDown(TFakeWindow& AWindow, TPoint APos, TMouseButton AButton = mbLeft, TShiftState AShift = {});
  void MouseUp(TFakeWindow& AWindow, TPoint APos, TMouseButton AButton = mbLeft, TShiftState AShift = {});
  void Wheel(TFakeWindow& AWindow, TPoint APos, std::int32_t ADelta, TShiftState AShift = {});
  void MouseLeave(TFakeWindow& AWindow);
  void KeyDown(TFakeWindow& AWindow, std::uint16_t AKey, TShiftState AShift = {});
  void KeyUp(TFakeWindow& AWindow, std::uint16_t AKey, TShiftState AShift = {});
  // One pekChar per UTF-16 unit of AText.
  void Type(TFakeWindow& AWindow, const std::string& AText);

private:
  friend class TFakeWindow;
  struct TPosted {
    TFakeWindow* Window;
    TPlatformEvent Event;
  };

  std::vector<TFakeWindow*> FWindows;
  std::deque<TPosted> FEvents;
  mutable std::mutex FWakeLock;
  std::condition_variable FWoken;
  bool FWakePending = false;
  int FWakes = 0;
};
