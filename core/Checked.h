#pragma once
// Checked 32-bit arithmetic of the rules: overflow raises EIntOverflow, a value outside its
// range raises ERangeError; rounding takes halves to the even neighbour.

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/SysUtils.h"

[[noreturn]] void RaiseIntOverflow();
[[noreturn]] void RaiseRangeError();

inline std::int32_t CheckedAdd(std::int32_t A, std::int32_t B) {
  std::int32_t result;
  if (__builtin_add_overflow(A, B, &result)) RaiseIntOverflow();
  return result;
}

inline std::int32_t CheckedSub(std::int32_t A, std::int32_t B) {
  std::int32_t result;
  if (__builtin_sub_overflow(A, B, &result)) RaiseIntOverflow();
  return result;
}

inline std::int32_t CheckedMul(std::int32_t A, std::int32_t B) {
  std::int32_t result;
  if (__builtin_mul_overflow(A, B, &result)) RaiseIntOverflow();
  return result;
}

inline std::int32_t CheckedNeg(std::int32_t A) { return CheckedSub(0, A); }

inline std::int32_t CheckedDiv(std::int32_t A, std::int32_t B) {
  if (B == 0) throw EZeroDivide();
  if (A == std::numeric_limits<std::int32_t>::min() && B == -1) RaiseIntOverflow();
  return A / B;
}

inline std::int64_t CheckedAdd64(std::int64_t A, std::int64_t B) {
  std::int64_t result;
  if (__builtin_add_overflow(A, B, &result)) RaiseIntOverflow();
  return result;
}

inline std::int64_t CheckedMul64(std::int64_t A, std::int64_t B) {
  std::int64_t result;
  if (__builtin_mul_overflow(A, B, &result)) RaiseIntOverflow();
  return result;
}

// A 64-bit value narrowed to 32 bits; ERangeError when it does not fit.
inline std::int32_t RangeChecked32(std::int64_t AValue) {
  if (AValue < std::numeric_limits<std::int32_t>::min() ||
      AValue > std::numeric_limits<std::int32_t>::max())
    RaiseRangeError();
  return static_cast<std::int32_t>(AValue);
}

// ERangeError unless 0 <= AIndex < ACount.
inline void CheckIndexRange(std::int64_t AIndex, std::int64_t ACount) {
  if (AIndex < 0 || AIndex >= ACount) RaiseRangeError();
}

// Nearest integer, halves to the even neighbour; EIntOverflow when it does not fit 64 bits.
inline std::int64_t Round(long double AValue) {
  const long double rounded = std::nearbyint(AValue);  // the default mode rounds halves to even
  if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L)) RaiseIntOverflow();
  return static_cast<std::int64_t>(rounded);
}

// Round, then narrowed to 32 bits (ERangeError).
inline std::int32_t Round32(long double AValue) { return RangeChecked32(Round(AValue)); }

// Toward zero; EIntOverflow when it does not fit 64 bits.
inline std::int64_t Trunc(long double AValue) {
  const long double truncated = std::trunc(AValue);
  if (!(truncated >= -9223372036854775808.0L && truncated < 9223372036854775808.0L)) RaiseIntOverflow();
  return static_cast<std::int64_t>(truncated);
}
