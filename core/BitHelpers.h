#pragma once
// Bit, UTF-16 and byte-order helpers.

#include <cstdint>
#include <span>
#include <string_view>

// Index (0..31) of the highest set bit; -1 for 0.
std::int32_t GetMaxIndexOfSetBit(std::uint32_t L);
// AZeroResult for 0, otherwise whether L is a power of two.
bool IsPOTValue(std::uint32_t L, bool AZeroResult);
// The number of leading UTF-16 units in which the texts agree, at most AMaxLength and never
// beyond the shorter text.
std::int32_t GetStringUnionLength(std::u16string_view P1, std::u16string_view P2, std::int32_t AMaxLength);
// C is a high (first) surrogate.
bool IsFirstSurrogateChar(char16_t C);
// The code point at the start of C; U+FFFD for an empty text, a high surrogate not followed
// by a low one, or a lone low surrogate.
char32_t SurrogateToUCS4Char(std::u16string_view C);
// Writes C as one or two UTF-16 units into ADest and returns their number; a surrogate code
// point or a value above U+10FFFF is written as U+FFFD.
std::int32_t UCS4ToSurrogate(char32_t C, std::span<char16_t, 2> ADest);
// Reverses the order of the ASize bytes at AValue in place.
void SwapAny(void* AValue, std::int32_t ASize);
