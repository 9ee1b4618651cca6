/*
 * Keeps the installed platform, the list of live windows, and the path from an invalidation to a
 * window's handler. Both Platform(), which creates the SDL platform on first need, and
 * TPlatformScope set the installed pointer and then the wake target, so other threads wake the
 * platform in use. Windows enter the list on construction and leave it on destruction, and
 * painting walks that list.
 */
#include "platform/Window.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/MessageLoop.h"
#include "core/Threads.h"

const char* const kNoDisplayMessage =
    "No display found (no X or Wayland session): start the game under a virtual display, for example "
    "\"xvfb-run -a ./run\".";

namespace {

TPlatform* gInstalled = nullptr;
std::unique_ptr<TPlatform> gDefault;

// The platform that other threads wake; guarded so a wake never reaches a platform being
// uninstalled.
std::mutex gWakeLock;
TPlatform* gWakeTarget = nullptr;

void WakeInstalledPlatform() {
  std::lock_guard lock(gWakeLock);
  if (gWakeTarget) gWakeTarget->Wake();
}

void SetWakeTarget(TPlatform* APlatform) {
  // The hook is registered once; later calls swap only the pointer it reads.
  static std::once_flag hooked;
  std::call_once(hooked, [] { TThread::SetWakeMainThread(WakeInstalledPlatform); });
  std::lock_guard lock(gWakeLock);
  gWakeTarget = APlatform;
}

// Live windows in creation order (main thread).
std::vector<TPlatformWindow*>& Windows() {
  static std::vector<TPlatformWindow*> windows;
  return windows;
}

}  // namespace

TPlatform& Platform() {
  if (!gInstalled) {
    if (!gDefault) gDefault = CreateSdlPlatform();
    gInstalled = gDefault.get();
    SetWakeTarget(gInstalled);
  }
  return *gInstalled;
}

TPlatformScope::TPlatformScope(TPlatform& APlatform) : FPrevious(gInstalled) {
  gInstalled = &APlatform;
  SetWakeTarget(&APlatform);
}

TPlatformScope::~TPlatformScope() {
  // FPrevious is null when nothing was installed before; the next Platform() call then falls back
  // to gDefault. Nested scopes must end in reverse order.
  gInstalled = FPrevious;
  SetWakeTarget(FPrevious);
}

// ---------------------------------------------------------------------------------------
TPlatformWindow::TPlatformWindow() { Windows().push_back(this); }

TPlatformWindow::~TPlatformWindow() { std::erase(Windows(), this); }

void TPlatformWindow::Deliver(const TPlatformEvent& AEvent) {
  if (!OnEvent) return;
  // A copy: the handler may destroy this window and with it OnEvent.
  const auto handler = OnEvent;
  TMessageLoop::Guarded([&] { handler(AEvent); });
}

bool TPlatformWindow::PaintIfInvalidated() {
  if (!FInvalidated) return false;
  // Cleared before delivery: an Invalidate() made while painting then asks for another frame, and
  // the handler may have destroyed this window by the time Deliver returns.
  FInvalidated = false;
  TPlatformEvent paint;
  paint.Kind = pekPaint;
  Deliver(paint);
  return true;
}

bool TPlatformWindow::PaintInvalidatedWindows() {
  const std::vector<TPlatformWindow*> snapshot = Windows();
  bool painted = false;
  for (TPlatformWindow* window : snapshot) {
    // A paint handler may destroy other windows.
    if (std::find(Windows().begin(), Windows().end(), window) == Windows().end()) continue;
    painted |= window->PaintIfInvalidated();
  }
  return painted;
}

bool TPlatformWindow::AnyInvalidated() {
  return std::any_of(Windows().begin(), Windows().end(), [](const TPlatformWindow* w) { return w->FInvalidated; });
}
