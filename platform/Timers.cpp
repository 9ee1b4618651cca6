#include "platform/Timers.h"

#include <map>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

// Live timers by creation serial: a timer destroyed or created during a pass is seen right.
std::map<std::uint64_t, TTimer*>& Timers() {
  static std::map<std::uint64_t, TTimer*> timers;
  return timers;
}

std::uint64_t gNextSerial = 1;

}  // namespace

TTimer::TTimer() : FSerial(gNextSerial++), FStart(GetTickCount()) {
  TV_ASSERT(TThread::IsMainThread(), "Timers belong to the main thread");
  Timers().emplace(FSerial, this);
}

TTimer::~TTimer() { Timers().erase(FSerial); }

void TTimer::SetInterval(std::uint32_t AValue) {
  FInterval = AValue;
  FStart = GetTickCount();
}

void TTimer::SetEnabled(bool AValue) {
  if (AValue && !FEnabled) FStart = GetTickCount();
  FEnabled = AValue;
}

bool TTimer::RunDueTimers() {
  std::vector<std::uint64_t> serials;
  serials.reserve(Timers().size());
  for (const auto& [serial, timer] : Timers()) serials.push_back(serial);
  bool ran = false;
  for (std::uint64_t serial : serials) {
    const auto found = Timers().find(serial);
    if (found == Timers().end()) continue;  // destroyed by an earlier handler
    TTimer& timer = *found->second;
    if (!timer.Running()) continue;
    const std::uint32_t now = GetTickCount();
    if (TicksSince(timer.FStart, now) < timer.FInterval) continue;
    // Restart before the call, so a nested loop inside the handler does not see it due again.
    timer.FStart = now;
    ran = true;
    if (timer.OnTimer) {
      const auto handler = timer.OnTimer;  // the handler may destroy the timer
      TMessageLoop::Guarded(handler);
    }
  }
  return ran;
}

std::uint32_t TTimer::TimeToNextTimer() {
  std::uint32_t next = INFINITE;
  const std::uint32_t now = GetTickCount();
  for (const auto& [serial, timer] : Timers()) {
    if (!timer->Running()) continue;
    const std::uint32_t passed = TicksSince(timer->FStart, now);
    const std::uint32_t left = passed >= timer->FInterval ? 0 : timer->FInterval - passed;
    if (left < next) next = left;
  }
  return next;
}
