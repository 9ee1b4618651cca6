/*
 * Simulates windows and a message loop in memory. Window calls change fields at once and, where a
 * real system would report back, post an event to the platform's single queue; DispatchEvents
 * later hands the queued events to their windows in order. Windows register themselves with the
 * platform and hold a reference to it, so the platform must outlive them. The queue belongs to the
 * main thread, while Wake takes a lock and may come from another one.
 */
#include "platform/FakePlatform.h"

#include <algorithm>
#include <chrono>

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

// Starts at 1 so that no handle is null, and is shared by all windows so that their handles
// differ.
std::uintptr_t gNextContext = 1;

}  // namespace

TFakeWindow::TFakeWindow(TFakePlatform& APlatform, const TWindowParams& AParams)
    : Size(AParams.Width, AParams.Height), IsVisible(AParams.Visible), Title(AParams.Title), FPlatform(APlatform),
      FShown(AParams.Visible) {
  FPlatform.FWindows.push_back(this);
}

TFakeWindow::~TFakeWindow() {
  std::erase(FPlatform.FWindows, this);
  // Queued events hold a bare window pointer, so those of a dying window must go before
  // DispatchEvents reaches them.
  std::erase_if(FPlatform.FEvents, [this](const TFakePlatform::TPosted& p) { return p.Window == this; });
}

void TFakeWindow::SetFullScreen(bool AValue) {
  // Checked before the comparison below, so a refusal throws even if the window is already full
  // screen, and leaves the state untouched.
  if (AValue && RefuseFullScreen) throw EOSError("The display refuses the whole screen");
  if (AValue == IsFullScreen) return;
  IsFullScreen = AValue;
  // As a system does: a full-screen window is not maximized, and its new size (the display's,
  // or back to the windowed one) comes later as an event.
  TPlatformEvent resized;
  resized.Kind = pekResize;
  if (AValue) {
    IsMaximized = false;
    // Kept for the way back: a window of 800x600 posts Display on entering and 800x600 on leaving.
    FWindowedSize = Size;
    resized.Size = Display;
  } else {
    resized.Size = FWindowedSize;
  }
  FPlatform.Post(*this, resized);
}

void TFakeWindow::SetVisible(bool AValue) {
  IsVisible = AValue;
  // Once set it stays set, so hiding the window later does not take its frame away.
  FShown = FShown || AValue;
  if (!FrameLate) TellFrame();
}

void TFakeWindow::SetBordered(bool AValue) {
  Bordered = AValue;
  if (!FrameLate) TellFrame();
}

void TFakeWindow::TellFrame() {
  // Before the first showing, or without a border, the frame told is a default TRect.
  const TRect frame = Bordered && FShown ? Frame : TRect();
  // DispatchEvents calls this on every pass, so without this check each pass would queue another
  // pekFrame.
  if (frame == FToldFrame) return;
  FToldFrame = frame;
  TPlatformEvent told;
  told.Kind = pekFrame;
  FPlatform.Post(*this, told);
}

void TFakeWindow::CenterOnDisplay() {
  ++Centerings;
  // An 800x600 window on the 1920x1080 display lands at (560, 240).
  Position = {(Display.cx - Size.cx) / 2, (Display.cy - Size.cy) / 2};
}

void TFakeWindow::SetClientSize(std::int32_t AWidth, std::int32_t AHeight) {
  if (Size == TSize(AWidth, AHeight)) return;
  Size = {AWidth, AHeight};
  TPlatformEvent resized;
  resized.Kind = pekResize;
  resized.Size = Size;
  FPlatform.Post(*this, resized);
}

TGLContextHandle TFakeWindow::CreateGLContext() {
  if (FailContextCreation) throw EOSError("No rendering context on this display");
  ++ContextsCreated;
  // The new context becomes current at once, without a MakeGLCurrent call.
  FCurrent = reinterpret_cast<TGLContextHandle>(gNextContext++);
  return FCurrent;
}

void TFakeWindow::DeleteGLContext(TGLContextHandle AContext) {
  if (!AContext) return;
  ++ContextsDeleted;
  if (FCurrent == AContext) FCurrent = nullptr;
}

// ---------------------------------------------------------------------------------------
std::unique_ptr<TPlatformWindow> TFakePlatform::CreateWindow(const TWindowParams& AParams) {
  return std::make_unique<TFakeWindow>(*this, AParams);
}

bool TFakePlatform::DispatchEvents(std::uint32_t ATimeoutMs) {
  // Sleeps only when nothing is queued. A Wake that came earlier is not lost, since the pending
  // flag ends the wait immediately.
  if (FEvents.empty() && ATimeoutMs > 0) {
    std::unique_lock lock(FWakeLock);
    const auto woken = [this] { return FWakePending; };
    if (ATimeoutMs == INFINITE) FWoken.wait(lock, woken);
    else FWoken.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), woken);
  }
  {
    std::lock_guard lock(FWakeLock);
    // Cleared even when there was no wait, so several Wakes before a pass amount to one.
    FWakePending = false;
  }
  // The window system's news come with the pass, behind what it queued before.
  for (TFakeWindow* window : FWindows) window->TellFrame();
  bool delivered = false;
  // Only the events present now, like a real queue drained once per pass.
  for (std::size_t left = FEvents.size(); left > 0 && !FEvents.empty(); --left) {
    // A copy, taken off the queue before delivery, because the handler may post or erase events.
    const TPosted posted = FEvents.front();
    FEvents.pop_front();
    // Reset before delivery, so a TrackMouseLeave made by the handler is counted.
    if (posted.Event.Kind == pekMouseLeave) posted.Window->LeaveRequests = 0;
    posted.Window->Deliver(posted.Event);
    delivered = true;
  }
  return delivered;
}

void TFakePlatform::Wake() {
  {
    std::lock_guard lock(FWakeLock);
    FWakePending = true;
    ++FWakes;
  }
  FWoken.notify_all();
}

int TFakePlatform::Wakes() const {
  std::lock_guard lock(FWakeLock);
  return FWakes;
}

void TFakePlatform::Post(TFakeWindow& AWindow, const TPlatformEvent& AEvent) { PostAt(AWindow, AEvent, Ticks); }

void TFakePlatform::PostAt(TFakeWindow& AWindow, const TPlatformEvent& AEvent, std::uint32_t ATime) {
  TV_ASSERT(TThread::IsMainThread(), "Fake events are posted on the main thread");
  switch (AEvent.Kind) {
    case pekMouseMove: case pekMouseDown: case pekMouseUp: case pekMouseWheel: case pekMouseHWheel:
      // The pointer moves at posting, so CursorPos may run ahead of the events delivered so far.
      AWindow.Pointer = AEvent.Pos;
      break;
    default:
      break;
  }
  FEvents.push_back({&AWindow, AEvent});
  FEvents.back().Event.Time = ATime;
}

void TFakePlatform::MouseMove(TFakeWindow& AWindow, TPoint APos, TShiftState AShift) {
  TPlatformEvent e;
  e.Kind = pekMouseMove;
  e.Pos = APos;
  e.Shift = AShift;
  Post(AWindow, e);
}

void TFakePlatform::MouseDown(TFakeWindow& AWindow, TPoint APos, TMouseButton AButton, TShiftState AShift) {
  TPlatformEvent e;
  e.Kind = pekMouseDown;
  e.Pos = APos;
  e.Button = AButton;
  e.Shift = AShift;
  Post(AWindow, e);
}

void TFakePlatform::MouseUp(TFakeWindow& AWindow, TPoint APos, TMouseButton AButton, TShiftState AShift) {
  TPlatformEvent e;
  e.Kind = pekMouseUp;
  e.Pos = APos;
  e.Button = AButton;
  e.Shift = AShift;
  Post(AWindow, e);
}

void TFakePlatform::Wheel(TFakeWindow& AWindow, TPoint APos, std::int32_t ADelta, TShiftState AShift) {
  TPlatformEvent e;
  e.Kind = pekMouseWheel;
  e.Pos = APos;
  e.WheelDelta = ADelta;
  e.Shift = AShift;
  Post(AWindow, e);
}

void TFakePlatform::MouseLeave(TFakeWindow& AWindow) {
  TPlatformEvent e;
  e.Kind = pekMouseLeave;
  Post(AWindow, e);
}

void TFakePlatform::KeyDown(TFakeWindow& AWindow, std::uint16_t AKey, TShiftState AShift) {
  TPlatformEvent e;
  e.Kind = pekKeyDown;
  e.Key = AKey;
  e.Shift = AShift;
  Post(AWindow, e);
}

void TFakePlatform::KeyUp(TFakeWindow& AWindow, std::uint16_t AKey, TShiftState AShift) {
  TPlatformEvent e;
  e.Kind = pekKeyUp;
  e.Key = AKey;
  e.Shift = AShift;
  Post(AWindow, e);
}

void TFakePlatform::Type(TFakeWindow& AWindow, const std::string& AText) {
  // A character outside the basic plane, such as U+1F600, arrives as two pekChar events.
  for (char16_t unit : UTF8ToUTF16(AText)) {
    TPlatformEvent e;
    e.Kind = pekChar;
    e.Char = unit;
    Post(AWindow, e);
  }
}
