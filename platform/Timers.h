#pragma once
// Interval timers of the main thread, run by the message loop (also inside nested loops).

#include <cstdint>
#include <functional>

// Calls OnTimer every Interval milliseconds while Enabled. A tick that comes late is not
// caught up: the next one is due Interval after the call. Main thread only.
class TTimer {
public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // May change or destroy the timer, and may run a nested message loop.
  std::function<void()> OnTimer;

  std::uint32_t Interval() const { return FInterval; }
  // 0 stops the ticks. Restarts the count.
  void SetInterval(std::uint32_t AValue);
  bool Enabled() const { return FEnabled; }
  // Switching on restarts the count.
  void SetEnabled(bool AValue);

  // Runs every timer that is due, in creation order; true when any ran.
  static bool RunDueTimers();
  // Milliseconds until the next timer is due (0: one is due; INFINITE: none runs).
  static std::uint32_t TimeToNextTimer();

private:
  bool Running() const { return FEnabled && FInterval > 0; }

  std::uint64_t FSerial;
  std::uint32_t FInterval = 1000;
  bool FEnabled = true;
  std::uint32_t FStart;
};
