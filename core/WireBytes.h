#pragma once
// Little-endian fields of wire records, written and read one at a time: records from peers
// are never cast from their bytes, so a short or odd buffer cannot be read past its end.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/SysUtils.h"

// Appends fields to a byte vector.
class TWireWriter {
public:
  explicit TWireWriter(std::vector<std::uint8_t>& ATarget) : FTarget(ATarget) {}

  void U8(std::uint8_t AValue) { FTarget.push_back(AValue); }
  void U16(std::uint16_t AValue) { Unsigned(AValue, 2); }
  void U32(std::uint32_t AValue) { Unsigned(AValue, 4); }
  void U64(std::uint64_t AValue) { Unsigned(AValue, 8); }
  void I8(std::int8_t AValue) { U8(static_cast<std::uint8_t>(AValue)); }
  void I32(std::int32_t AValue) { U32(static_cast<std::uint32_t>(AValue)); }
  void I64(std::int64_t AValue) { U64(static_cast<std::uint64_t>(AValue)); }
  void Bytes(std::span<const std::uint8_t> ABytes) { FTarget.insert(FTarget.end(), ABytes.begin(), ABytes.end()); }
  void Bytes(std::string_view ABytes) { Bytes({reinterpret_cast<const std::uint8_t*>(ABytes.data()), ABytes.size()}); }
  void Zeros(std::size_t ACount) { FTarget.insert(FTarget.end(), ACount, 0); }

private:
  void Unsigned(std::uint64_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) FTarget.push_back(static_cast<std::uint8_t>(AValue >> (8 * i)));
  }
  std::vector<std::uint8_t>& FTarget;
};

// Takes fields from the front of a byte span; reading past its end raises EReadError.
class TWireReader {
public:
  explicit TWireReader(std::span<const std::uint8_t> ASource) : FSource(ASource) {}

  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
  std::uint64_t U64() { return Unsigned(8); }
  std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  std::span<const std::uint8_t> Bytes(std::size_t ACount) {
    Need(ACount);
    const std::span<const std::uint8_t> bytes = FSource.subspan(FPosition, ACount);
    FPosition += ACount;
    return bytes;
  }
  // Everything not read yet.
  std::span<const std::uint8_t> Rest() { return Bytes(Remaining()); }
  std::size_t Remaining() const { return FSource.size() - FPosition; }
  std::size_t Position() const { return FPosition; }

private:
  void Need(std::size_t ACount) const {
    if (ACount > Remaining()) throw EReadError();
  }
  std::uint64_t Unsigned(int ABytes) {
    Need(static_cast<std::size_t>(ABytes));
    std::uint64_t value = 0;
    for (int i = 0; i < ABytes; ++i) value |= std::uint64_t{FSource[FPosition + i]} << (8 * i);
    FPosition += static_cast<std::size_t>(ABytes);
    return value;
  }
  std::span<const std::uint8_t> FSource;
  std::size_t FPosition = 0;
};
