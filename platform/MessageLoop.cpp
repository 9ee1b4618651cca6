/*
 * Turns the main thread's loop one pass at a time, with Run and RunUntil repeating ProcessMessages
 * under different end conditions. Each pass paints last, so changes made by events, timers and
 * queued calls appear in the same frame.
 */
#include "platform/MessageLoop.h"

#include <algorithm>
#include <atomic>

#include "platform/Timers.h"
#include "platform/Window.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

// Atomic because any thread may terminate; the two functions below have no lock.
std::atomic<bool> gTerminated{false};
std::function<void(std::exception_ptr)> gExceptionHandler;
std::function<void()> gPassHook;

}  // namespace

bool TMessageLoop::ProcessMessages(std::uint32_t AWaitMs) {
  TV_ASSERT(TThread::IsMainThread(), "The message loop runs on the main thread");
  if (gPassHook) {
    const auto hook = gPassHook;  // the hook may replace itself
    Guarded(hook);
  }
  std::uint32_t wait = AWaitMs;
  if (wait > 0) {
    // Work already pending must not sit behind a wait. Otherwise 500 ms with a timer due in 20
    // waits at most 20.
    if (gTerminated.load() || TThread::QueuedCount() > 0 || TPlatformWindow::AnyInvalidated())
      wait = 0;
    else
      wait = std::min(wait, TTimer::TimeToNextTimer());
  }
  bool ran = Platform().DispatchEvents(wait);
  ran |= TTimer::RunDueTimers();
  // If a queued call throws and a handler takes it, ran keeps its earlier value and painting still
  // follows.
  Guarded([&] { ran |= TThread::CheckSynchronize(0); });
  ran |= TPlatformWindow::PaintInvalidatedWindows();
  return ran;
}

void TMessageLoop::Run() {
  while (!gTerminated.load()) ProcessMessages(INFINITE);
}

// Terminate does not end this loop, but makes its passes stop waiting.
void TMessageLoop::RunUntil(const std::function<bool()>& ADone) {
  while (!ADone()) ProcessMessages(INFINITE);
}

void TMessageLoop::Terminate() {
  gTerminated.store(true);
  // Wakes a loop waiting for events (through the platform's wake-up).
  TThread::ForceQueue(nullptr, [] {});
}

bool TMessageLoop::Terminated() { return gTerminated.load(); }

void TMessageLoop::ResetTerminated() { gTerminated.store(false); }

void TMessageLoop::SetExceptionHandler(std::function<void(std::exception_ptr)> AHandler) {
  gExceptionHandler = std::move(AHandler);
}

void TMessageLoop::SetPassHook(std::function<void()> AHook) { gPassHook = std::move(AHook); }

void TMessageLoop::Guarded(const std::function<void()>& AProc) {
  if (!gExceptionHandler) {
    AProc();
    return;
  }
  try {
    AProc();
  } catch (...) {
    // The copy stays alive if the handler replaces itself.
    const auto handler = gExceptionHandler;
    handler(std::current_exception());
  }
}
