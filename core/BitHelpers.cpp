/*
 * Stateless helpers for bit positions, common text prefixes, surrogate pairs and byte order. The
 * two surrogate conversions undo each other for valid code points and fall back to
 * kReplacementChar for the rest.
 */
#include "core/BitHelpers.h"

#include <algorithm>
#include <bit>

#include "core/StrUtils.h"

std::int32_t GetMaxIndexOfSetBit(std::uint32_t L) { return L == 0 ? -1 : 31 - std::countl_zero(L); }

bool IsPOTValue(std::uint32_t L, bool AZeroResult) {
  if (L == 0) return AZeroResult;
  // Only the highest bit may be set: 12 has highest bit 3, and 8 differs from 12. Zero has to
  // return earlier, because its index of -1 is no valid shift.
  return L == (std::uint32_t{1} << GetMaxIndexOfSetBit(L));
}

std::int32_t GetStringUnionLength(std::u16string_view P1, std::u16string_view P2, std::int32_t AMaxLength) {
  // A negative maximum becomes 0 before the cast, which would otherwise turn it into a huge limit.
  const std::size_t limit = std::min({P1.size(), P2.size(), static_cast<std::size_t>(std::max(AMaxLength, 0))});
  std::size_t length = 0;
  while (length < limit && P1[length] == P2[length]) ++length;
  return static_cast<std::int32_t>(length);
}

namespace {
bool IsLowSurrogate(char16_t C) { return (C & 0xFC00) == 0xDC00; }
}  // namespace

bool IsFirstSurrogateChar(char16_t C) { return (C & 0xFC00) == 0xD800; }

char32_t SurrogateToUCS4Char(std::u16string_view C) {
  if (C.empty() || IsLowSurrogate(C[0])) return kReplacementChar;
  if (!IsFirstSurrogateChar(C[0])) return C[0];
  if (C.size() < 2 || !IsLowSurrogate(C[1])) return kReplacementChar;
  // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((char32_t{C[0]} - 0xD800) << 10) + (char32_t{C[1]} - 0xDC00);
}

std::int32_t UCS4ToSurrogate(char32_t C, std::span<char16_t, 2> ADest) {
  if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) C = kReplacementChar;
  if (C <= 0xFFFF) {
    ADest[0] = static_cast<char16_t>(C);
    return 1;
  }
  // Leaves at most 20 bits, ten for each half.
  C -= 0x10000;
  ADest[0] = static_cast<char16_t>(0xD800 + (C >> 10));
  ADest[1] = static_cast<char16_t>(0xDC00 + (C & 0x3FF));
  return 2;
}

void SwapAny(void* AValue, std::int32_t ASize) {
  if (ASize <= 1) return;
  auto* bytes = static_cast<unsigned char*>(AValue);
  std::reverse(bytes, bytes + ASize);
}
