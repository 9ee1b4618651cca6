/*
 * Turns address texts into the 28-byte socket address and reads ports back out of it. FillSockAddr
 * drives the parse: it tries IPv4 first, falls back to IPv6, then takes the scope, the closing
 * bracket and the port in text order. The readers report where they stopped, and the next step
 * goes on from that position. No state is kept between calls.
 */
#include "services/AddressUtils.h"

#include <cstring>

#include "core/SysUtils.h"

namespace {

constexpr int kIPv6Words = 8;

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Reads the decimal digits at APos. False when the number passes ALimit; the digits are
// consumed all the same, so a long run never overflows.
bool ReadDecimal(std::string_view AText, int& APos, std::uint64_t ALimit, std::uint64_t& AValue) {
  AValue = 0;
  bool fits = true;
  for (; APos < static_cast<int>(AText.size()) && IsDigit(AText[APos]); ++APos) {
    // Past the limit the value is frozen: with limit 255, "2560" stops at 256 and the last 0 is
    // only skipped. Even the largest limit used here, UINT32_MAX, times ten still fits 64 bits.
    if (!fits) continue;
    AValue = AValue * 10 + static_cast<std::uint64_t>(AText[APos] - '0');
    if (AValue > ALimit) fits = false;
  }
  return fits;
}

// Reads the hexadecimal digits at APos; the value saturates just above 0xFFFF, which no
// group may exceed. Returns the number of digits.
int ReadHexGroup(std::string_view AText, int& APos, std::uint32_t& AValue) {
  AValue = 0;
  int digits = 0;
  // Capping each step at 0x10000 keeps the product within 32 bits however long the run is: "12345"
  // gives 0x10000, while "00001" is still 1.
  for (int d; APos < static_cast<int>(AText.size()) && (d = HexDigit(AText[APos])) >= 0; ++APos, ++digits)
    AValue = std::min<std::uint32_t>(AValue * 16 + static_cast<std::uint32_t>(d), 0x10000);
  return digits;
}

bool At(std::string_view AText, int APos, char AChar) {
  return APos < static_cast<int>(AText.size()) && AText[APos] == AChar;
}

// The port field holds its bytes in network order in both address forms.
void StorePort(TSockAddr& AAddr, std::uint16_t APort) {
  // Port 443 is 0x01BB and is stored as 01 BB whatever the byte order of the machine. Offset 2 is
  // just past the family in both layouts.
  const unsigned char bytes[2] = {static_cast<unsigned char>(APort >> 8), static_cast<unsigned char>(APort & 0xFF)};
  std::memcpy(reinterpret_cast<unsigned char*>(&AAddr) + 2, bytes, 2);
}

}  // namespace

std::uint16_t SockAddrPort(const TSockAddr& AAddr) {
  unsigned char bytes[2];
  std::memcpy(bytes, reinterpret_cast<const unsigned char*>(&AAddr) + 2, 2);
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

bool StrToIPv4(std::string_view Str, std::uint8_t (&addr)[4], int& err) {
  int pos = 0;
  int group = 0;
  while (true) {
    std::uint64_t value = 0;
    if (!ReadDecimal(Str, pos, 255, value)) {
      err = pos;
      return false;
    }
    addr[group++] = static_cast<std::uint8_t>(value);
    if (!At(Str, pos, '.')) {
      err = pos;
      // Fewer than four groups is a failure: "::1" stops at its first colon after one empty group,
      // which is how FillSockAddr learns to try IPv6.
      return group == 4;
    }
    ++pos;
    if (group == 4) {
      err = pos;
      return true;
    }
  }
}

void HexStrToInt(std::string_view Str, std::int32_t& Value, int& Err) {
  std::int64_t value = 0;
  int count = 0;
  for (int d; count < static_cast<int>(Str.size()) && (d = HexDigit(Str[count])) >= 0; ++count) {
    value = value * 16 + d;
    // Checked after each digit, so the 64-bit value cannot overflow: "7FFFFFFF" passes, "80000000"
    // raises and leaves Value and Err unassigned.
    if (value > INT32_MAX) throw EIntOverflow();
  }
  Value = static_cast<std::int32_t>(value);
  Err = count;
}

// Groups before "::" and after it are collected apart, because the width of the gap is known only
// once the text has been read. Without "::" all eight groups must be present, as a missing one
// makes the first loop fail.
bool StrToIPv6(std::string_view Str, TIn6Addr& addr, int& err) {
  std::uint16_t before[kIPv6Words] = {};
  std::uint16_t after[kIPv6Words] = {};
  int beforeCount = 0;
  int afterCount = 0;
  int pos = 0;
  bool compressed = false;
  while (beforeCount < kIPv6Words) {
    if (At(Str, pos, ':')) {
      ++pos;
      if (At(Str, pos, ':')) {
        compressed = true;
        break;
      }
    }
    std::uint32_t value = 0;
    if (ReadHexGroup(Str, pos, value) == 0 || value > 0xFFFF) {
      err = pos;
      return false;
    }
    before[beforeCount++] = static_cast<std::uint16_t>(value);
  }
  if (compressed) {
    while (beforeCount + afterCount < kIPv6Words) {
      if (At(Str, pos, ':')) ++pos;
      if (afterCount == 1 && beforeCount == 0 && after[0] == 0xFFFF) {
        std::uint8_t v4[4];
        int v4End = 0;
        if (StrToIPv4(Str.substr(pos), v4, v4End)) {
          after[afterCount++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
          after[afterCount++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
          pos += v4End;
          break;
        }
      }
      std::uint32_t value = 0;
      const int digits = ReadHexGroup(Str, pos, value);
      if (value > 0xFFFF) {
        err = pos;
        return false;
      }
      if (digits == 0) break;
      after[afterCount++] = static_cast<std::uint16_t>(value);
    }
  }
  std::uint16_t words[kIPv6Words] = {};
  for (int i = 0; i < beforeCount; ++i) words[i] = before[i];
  // "1::2" puts 1 in words[0] and 2 in words[7]; the words between stay zero.
  for (int i = 0; i < afterCount; ++i) words[kIPv6Words - afterCount + i] = after[i];
  for (int i = 0; i < kIPv6Words; ++i) {
    addr.s6_addr[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    addr.s6_addr[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xFF);
  }
  err = pos;
  return true;
}

int ReadScopeIPv6(std::string_view Address, int ofs, TSockAddr& addr) {
  std::uint64_t value = 0;
  int pos = ofs;
  if (!ReadDecimal(Address, pos, UINT32_MAX, value)) return -1;
  addr.AddrIn6.sin6_scope_id = static_cast<std::uint32_t>(value);
  return pos;
}

bool FillSockAddr(std::string_view Address, TSockAddr& addr) {
  if (Address.empty()) return false;
  // Zeroed before any parsing, because the scope is written straight into addr ahead of the family
  // and the address. A false result later on can leave addr partly filled.
  std::memset(&addr, 0, sizeof addr);
  const bool bracketed = Address[0] == '[';
  std::uint8_t v4[4];
  int pos = 0;
  if (!bracketed && StrToIPv4(Address, v4, pos)) {
    addr.AddrIn4.sin_family = SockFamilyIPv4;
    std::memcpy(addr.AddrIn4.sin_addr, v4, sizeof v4);
  } else {
    const int start = bracketed ? 1 : 0;
    TIn6Addr v6{};
    int end = 0;
    if (!StrToIPv6(Address.substr(start), v6, end)) return false;
    pos = start + end;
    if (At(Address, pos, '%')) {
      pos = ReadScopeIPv6(Address, pos + 1, addr);
      if (pos < 0) return false;
    }
    // Brackets are what set a port apart after "::": in "::1:80" the 80 is taken as another group,
    // while "[::1]:80" yields port 80.
    if (bracketed) {
      if (!At(Address, pos, ']')) return false;
      ++pos;
    }
    addr.AddrIn6.sin6_family = SockFamilyIPv6;
    addr.AddrIn6.sin6_addr = v6;
  }
  if (!At(Address, pos, ':')) return true;
  ++pos;
  const int portStart = pos;
  std::uint64_t port = 0;
  if (!ReadDecimal(Address, pos, 0xFFFF, port)) return false;
  StorePort(addr, static_cast<std::uint16_t>(port));
  // A colon without digits after it, or text after the number, is refused.
  return pos > portStart && pos == static_cast<int>(Address.size());
}
