/*
 * Measures and shifts spans on the millisecond tick counter using unsigned arithmetic, which wraps
 * without error.
 */
#include "OpenGLTools/TickClock.h"

#include "platform/Window.h"

std::int32_t GetPassedTimeAndCorrect(std::uint32_t& ALastTime) {
  const std::uint32_t now = GetTickCount();
  // The span and the new ALastTime come from one reading, so successive calls lose no ticks.
  const auto passed = static_cast<std::int32_t>(TicksSince(ALastTime, now));
  ALastTime = now;
  return passed;
}

std::int32_t GetPassedTime(std::uint32_t ALastTime) {
  return static_cast<std::int32_t>(TicksSince(ALastTime, GetTickCount()));
}

std::uint32_t GetBeginTime(std::uint32_t ACurrentTime, std::uint32_t APassedTime) {
  // Wraps below zero: 5 - 10 gives 4294967291.
  return ACurrentTime - APassedTime;
}

std::uint32_t GetBeginTime(std::uint32_t APassedTime) { return GetBeginTime(GetTickCount(), APassedTime); }

std::uint32_t GetEndTime(std::uint32_t ACurrentTime, std::uint32_t APassedTime) {
  return ACurrentTime + APassedTime;
}

std::uint32_t GetEndTime(std::uint32_t APassedTime) { return GetEndTime(GetTickCount(), APassedTime); }
