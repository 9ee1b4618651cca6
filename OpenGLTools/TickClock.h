#pragma once
// Time spans on the 32-bit millisecond tick count. Every result is taken modulo 2^32, so
// spans stay right across the wrap of the counter every 49.7 days.

#include <cstdint>

// Now - ALastTime; then ALastTime := now.
std::int32_t GetPassedTimeAndCorrect(std::uint32_t& ALastTime);
// Now - ALastTime.
std::int32_t GetPassedTime(std::uint32_t ALastTime);
// ACurrentTime - APassedTime: when a span that ended at ACurrentTime began.
std::uint32_t GetBeginTime(std::uint32_t ACurrentTime, std::uint32_t APassedTime);
std::uint32_t GetBeginTime(std::uint32_t APassedTime);
// ACurrentTime + APassedTime: when a span that starts at ACurrentTime ends.
std::uint32_t GetEndTime(std::uint32_t ACurrentTime, std::uint32_t APassedTime);
std::uint32_t GetEndTime(std::uint32_t APassedTime);
