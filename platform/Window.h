#pragma once
// The window layer: native windows with an OpenGL context, their input events, and the
// system services the toolkit needs (clock, double-click time, clipboard, wake-up).
//
// Only platform/ talks to the system library (SDL2). Everything runs on the main thread,
// except TPlatform::Wake. Tests install a TFakePlatform (FakePlatform.h) with TPlatformScope.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Input.h"
#include "core/SysUtils.h"
#include "core/Types.h"

// There is no display to open a window on (no X or Wayland session). Its message is the one
// line the program prints before it ends.
TV_DECLARE_EXCEPTION(ENoDisplay, EOSError);
extern const char* const kNoDisplayMessage;

enum TPlatformEventKind {
  pekMouseMove,
  pekMouseDown,
  pekMouseUp,
  pekMouseWheel,   // vertical wheel; WheelDelta > 0 away from the user
  pekMouseHWheel,  // horizontal wheel; WheelDelta > 0 to the right
  pekMouseLeave,   // once after TrackMouseLeave, when the pointer left the window
  pekKeyDown,      // also every auto-repeat of a held key
  pekKeyUp,
  pekChar,         // one UTF-16 code unit of typed text (also 8, 9, 13 and 27)
  pekResize,       // the client area changed size
  pekPaint,        // the window was invalidated; draw a frame now
  pekClose,        // the user asked to close the window
  pekFocus,        // the window got (Focused) or lost the keyboard focus
  pekFrame,        // FrameExtents changed (on X: after the window showed, and when a frame came back)
};

// One input or window event, in the order the system delivered them.
struct TPlatformEvent {
  TPlatformEventKind Kind = pekMouseMove;
  TPoint Pos;                    // mouse events: client coordinates
  TMouseButton Button = mbLeft;  // pekMouseDown, pekMouseUp
  TShiftState Shift;             // modifiers and held buttons
  std::uint16_t Key = 0;         // pekKeyDown, pekKeyUp: virtual-key code
  char16_t Char = 0;             // pekChar
  std::int32_t WheelDelta = 0;   // wheel events: multiples of WHEEL_DELTA per notch
  TSize Size;                    // pekResize: the new client size
  bool Focused = false;          // pekFocus
  std::uint32_t Time = 0;        // when the system took the input, on TickCount's clock
};

enum TMessageBoxKind { mbkError, mbkInformation };

// A rendering context of a window (opaque; nullptr is none).
using TGLContextHandle = struct TOpaqueGLContext*;

// What a new window looks like.
struct TWindowParams {
  std::string Title;
  std::int32_t Width = 640;   // client width
  std::int32_t Height = 480;  // client height
  bool Visible = false;
};

// One native window. Its events reach OnEvent through the message loop (MessageLoop.h).
class TPlatformWindow {
public:
  TPlatformWindow();
  virtual ~TPlatformWindow();
  TPlatformWindow(const TPlatformWindow&) = delete;
  TPlatformWindow& operator=(const TPlatformWindow&) = delete;

  // Receives every event of the window; may destroy the window.
  std::function<void(const TPlatformEvent&)> OnEvent;

  virtual TSize ClientSize() const = 0;
  virtual void SetClientSize(std::int32_t AWidth, std::int32_t AHeight) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool AValue) = 0;
  virtual void SetTitle(const std::string& ATitle) = 0;

  // The size of the display the window stands on.
  virtual TSize DisplaySize() const = 0;
  // The part of that display the desktop leaves to windows (its panels left out), in the
  // coordinates windows are placed in; empty when unknown.
  virtual TRect WorkArea() const = 0;
  // How far the frame reaches out of the client area on each side (Left, Top, Right, Bottom);
  // zeros without a frame, or while the window system has not told it (on X, until the first
  // pass of the message loop after the window showed, or after its frame came back). Each
  // change reaches OnEvent as pekFrame, after the other events of the pass that brought it.
  virtual TRect FrameExtents() const = 0;
  // Places the client area's top-left corner at APos, in the work area's coordinates.
  virtual void MoveTo(TPoint APos) = 0;
  // A frame the user can resize (true), or none.
  virtual void SetBordered(bool AValue) = 0;
  // The whole display without a frame (the display's mode is kept), or back to a window.
  virtual void SetFullScreen(bool AValue) = 0;
  // Whether the system grants SetFullScreen: on X only a window manager that offers the state
  // does, though SDL reports the display's size to the window either way.
  virtual bool FullScreenAvailable() const = 0;
  virtual bool FullScreen() const = 0;
  // Also on a hidden window: it then shows maximized.
  virtual void Maximize() = 0;
  virtual bool Maximized() const = 0;
  virtual void CenterOnDisplay() = 0;

  // Asks for one pekPaint, delivered by the message loop after the pending input.
  void Invalidate() { FInvalidated = true; }
  bool Invalidated() const { return FInvalidated; }

  virtual void SetCursor(TCursor ACursor) = 0;
  // While captured, mouse events keep coming when the pointer leaves the window.
  virtual void SetCapture(bool ACapture) = 0;
  // The pointer in client coordinates.
  virtual TPoint CursorPos() const = 0;
  // Asks for one pekMouseLeave when the pointer next leaves the window.
  virtual void TrackMouseLeave() = 0;

  // OpenGL: a legacy (compatibility) context, double-buffered RGB with 24 colour bits and the
  // deepest depth buffer available (24, 16, then none). The new context is current; failure
  // raises EOSError with the system's reason.
  virtual TGLContextHandle CreateGLContext() = 0;
  // Makes AContext current on this window; nullptr makes none current.
  virtual void MakeGLCurrent(TGLContextHandle AContext) = 0;
  virtual TGLContextHandle CurrentGLContext() const = 0;
  virtual void DeleteGLContext(TGLContextHandle AContext) = 0;
  // An OpenGL entry point of the current context's driver; nullptr when unknown.
  virtual void* GetGLProcAddress(const char* AName) = 0;
  virtual void SwapBuffers() = 0;

  // Hands AEvent to OnEvent (the message loop's error handling applies).
  void Deliver(const TPlatformEvent& AEvent);
  // Delivers pekPaint when invalidated; true when it did.
  bool PaintIfInvalidated();

  // Used by the message loop: paints every invalidated window, in creation order.
  static bool PaintInvalidatedWindows();
  static bool AnyInvalidated();

private:
  bool FInvalidated = false;
};

// The system services behind the window layer. Main thread only, except Wake.
class TPlatform {
public:
  virtual ~TPlatform() = default;

  virtual std::unique_ptr<TPlatformWindow> CreateWindow(const TWindowParams& AParams) = 0;
  // Milliseconds of a 32-bit counter that wraps every 49.7 days; compare with TicksSince.
  virtual std::uint32_t TickCount() = 0;
  // Longest time between the clicks of a double click, milliseconds.
  virtual std::uint32_t DoubleClickTime() = 0;
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& AText) = 0;
  // Delivers the pending events to their windows; when none is pending, first waits up to
  // ATimeoutMs (INFINITE: no limit) for one or for Wake. True when any was delivered.
  virtual bool DispatchEvents(std::uint32_t ATimeoutMs) = 0;
  // Ends a wait in DispatchEvents; any thread.
  virtual void Wake() = 0;
  // A box of the system with AText and one button, needing no window of the program; returns
  // once the user closed it. False when skipped: no display, or one nobody sees (the offscreen
  // and dummy drivers of tests), where a box would wait for ever.
  virtual bool ShowMessageBox(TMessageBoxKind AKind, const std::string& ATitle, const std::string& AText) = 0;
};

// The installed platform; the SDL one unless a TPlatformScope installed another.
TPlatform& Platform();

// Installs a platform (tests: a TFakePlatform) for its lifetime, then restores the previous.
class TPlatformScope {
public:
  explicit TPlatformScope(TPlatform& APlatform);
  ~TPlatformScope();
  TPlatformScope(const TPlatformScope&) = delete;
  TPlatformScope& operator=(const TPlatformScope&) = delete;

private:
  TPlatform* FPrevious;
};

// The current tick count of the installed platform.
inline std::uint32_t GetTickCount() { return Platform().TickCount(); }
// Milliseconds from AStart to ANow, right across the wrap of the counter.
constexpr std::uint32_t TicksSince(std::uint32_t AStart, std::uint32_t ANow) { return ANow - AStart; }

// The SDL platform (created by Platform() when nothing else is installed).
std::unique_ptr<TPlatform> CreateSdlPlatform();
