/*
 * Scales a 32-bit integer by a ratio through a 64-bit product that cannot overflow, then corrects
 * the truncated quotient.
 */
#include "core/Types.h"

#include <cstdlib>
#include <limits>

std::int32_t MulDiv(std::int32_t ANumber, std::int32_t ANumerator, std::int32_t ADenominator) {
  if (ADenominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(ANumber) * ANumerator;
  std::int64_t quotient = product / ADenominator;
  // For -7 * 1 / 2 the quotient is -3 and the remainder -1; 2 >= 2 moves it to -4.
  const std::int64_t remainder = product % ADenominator;
  // Halves go away from zero.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<std::int64_t>(ADenominator)))
    quotient += ((product < 0) != (ADenominator < 0)) ? -1 : 1;
  if (quotient > std::numeric_limits<std::int32_t>::max() || quotient < std::numeric_limits<std::int32_t>::min())
    return -1;
  return static_cast<std::int32_t>(quotient);
}
