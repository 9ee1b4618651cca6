/*
 * Table-driven checks of the code that turns address text into socket addresses. FillSockAddr gets
 * whole texts, with optional scope and port, and must either use all of the text or refuse it. The
 * smaller parsers are tested separately because they stop at the first character they cannot use
 * and report its zero-based position, which lets a caller go on to a scope, bracket or port from
 * there.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "services/AddressUtils.h"
#include "core/SysUtils.h"

namespace {

using TBytes16 = std::array<std::uint8_t, 16>;

// Fills from both ends and leaves zeros between, the way "::" does: V6({0xFE, 0x80}, {0x01}) is
// the address fe80::1. Together the two lists must not exceed 16 bytes, or the tail overwrites the
// head.
TBytes16 V6(std::initializer_list<std::uint8_t> AHead, std::initializer_list<std::uint8_t> ATail = {}) {
  TBytes16 bytes{};
  std::copy(AHead.begin(), AHead.end(), bytes.begin());
  std::copy(ATail.begin(), ATail.end(), bytes.end() - ATail.size());
  return bytes;
}

struct TAddressCase {
  std::string Text;
  bool Ok;
  std::uint16_t Family = 0;
  std::array<std::uint8_t, 4> V4{};
  TBytes16 V6{};
  std::uint32_t Scope = 0;
  std::uint16_t Port = 0;
};

TAddressCase IPv4(std::string AText, std::array<std::uint8_t, 4> AAddr, std::uint16_t APort) {
  return {std::move(AText), true, SockFamilyIPv4, AAddr, {}, 0, APort};
}
TAddressCase IPv6(std::string AText, TBytes16 AAddr, std::uint32_t AScope, std::uint16_t APort) {
  return {std::move(AText), true, SockFamilyIPv6, {}, AAddr, AScope, APort};
}
// The remaining fields keep their defaults, since the test compares nothing but the result for a
// refused text.
TAddressCase Refused(std::string AText) { return {std::move(AText), false}; }

TEST(FillSockAddr, ParsesAddressTexts) {
  const TBytes16 linkLocal1 = V6({0xFE, 0x80}, {0x01});
  const std::vector<TAddressCase> cases = {
      IPv4("192.168.0.5:27170", {192, 168, 0, 5}, 27170),
      IPv4("192.168.0.5", {192, 168, 0, 5}, 0),
      IPv4("127.0.0.1:65535", {127, 0, 0, 1}, 65535),
      IPv4("1..2.3", {1, 0, 2, 3}, 0),
      Refused("192.168.0.5:65536"),
      Refused("192.168.0.5:"),
      Refused("192.168.0.5:80x"),
      Refused("1.2.3"),
      Refused("256.1.1.1"),
      Refused(""),
      IPv6("[fe80::1%12]:80", linkLocal1, 12, 80),
      IPv6("fe80::1%12", linkLocal1, 12, 0),
      Refused("[fe80::1%12"),
      Refused("[fe80::1%12:80"),
      IPv6("::ffff:10.0.0.1", V6({}, {0xFF, 0xFF, 10, 0, 0, 1}), 0, 0),
      IPv6("::", V6({}), 0, 0),
      IPv6("::1", V6({}, {0x01}), 0, 0),
      IPv6("[::1]:27170", V6({}, {0x01}), 0, 27170),
      IPv6("1:2:3:4:5:6:7:8", V6({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}), 0, 0),
      IPv6("[2001:DB8::8:800:200c:417A]:443",
           V6({0x20, 0x01, 0x0D, 0xB8}, {0, 8, 0x08, 0, 0x20, 0x0C, 0x41, 0x7A}), 0, 443),
      Refused("1:2"),
      Refused("12345::1"),
      // The scope is the 32-bit number as the system takes it, not limited to 16 bits.
      IPv6("fe80::1%70000", linkLocal1, 70000, 0),
      IPv6("[fe80::1%4294967295]:1", linkLocal1, 4294967295u, 1),
      Refused("fe80::1%4294967296"),
      // Digit runs too long for any integer fail the parse instead of raising.
      Refused("99999999999999999999.1.1.1"),
      Refused("1.2.3.4:99999999999999999999"),
      Refused("[::1]:184467440737095516160"),
      Refused("fe80::1%99999999999999999999999"),
      Refused("::123456789abcdef0123"),
      Refused("[ffffffffffffffffffffffff::1]"),
  };
  for (const TAddressCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TSockAddr addr;
    // Garbage instead of zeros, so that a field FillSockAddr forgets to set, such as sin_zero, the
    // flow info or the scope, fails its comparison below.
    std::memset(&addr, 0xAB, sizeof addr);
    bool ok = false;
    ASSERT_NO_THROW(ok = FillSockAddr(c.Text, addr));
    ASSERT_EQ(ok, c.Ok);
    if (!c.Ok) continue;
    EXPECT_EQ(addr.Addr.sa_family, c.Family);
    EXPECT_EQ(SockAddrPort(addr), c.Port);
    // The port field holds network byte order.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&addr);
    // Bytes 2 and 3 hold the port in both families, high byte first: 27170 is 0x6A22, so they must
    // be 0x6A and 0x22.
    EXPECT_EQ(raw[2], c.Port >> 8);
    EXPECT_EQ(raw[3], c.Port & 0xFF);
    if (c.Family == SockFamilyIPv4) {
      EXPECT_EQ(std::memcmp(addr.AddrIn4.sin_addr, c.V4.data(), 4), 0);
      EXPECT_EQ(std::memcmp(addr.AddrIn4.sin_zero, "\0\0\0\0\0\0\0\0", 8), 0);
    } else {
      EXPECT_EQ(std::memcmp(addr.AddrIn6.sin6_addr.s6_addr, c.V6.data(), 16), 0);
      EXPECT_EQ(addr.AddrIn6.sin6_scope_id, c.Scope);
      EXPECT_EQ(addr.AddrIn6.sin6_flowinfo, 0u);
    }
  }
}

TEST(StrToIPv4, StopsWhereTheAddressEnds) {
  struct TCase {
    std::string Text;
    bool Ok;
    int Err;
  };
  // A point after the fourth number is consumed, so "10.0.0.1.rest" ends at 9 and not 8. An
  // out-of-range number is read to its end before the refusal: 6 is just past "10.300".
  for (const TCase& c : {TCase{"10.0.0.1:80", true, 8}, TCase{"10.0.0.1.rest", true, 9}, TCase{"10.0.0", false, 6},
                         TCase{"10.300.0.1", false, 6}, TCase{"x", false, 0}}) {
    SCOPED_TRACE(c.Text);
    std::uint8_t addr[4] = {};
    int err = -1;
    EXPECT_EQ(StrToIPv4(c.Text, addr, err), c.Ok);
    EXPECT_EQ(err, c.Err);
  }
}

TEST(StrToIPv6, StopsWhereTheAddressEnds) {
  struct TCase {
    std::string Text;
    int Err;
  };
  // Text left over is no failure here. Eight groups fill the address, so the ninth case stops at
  // index 15, on the colon before "9".
  for (const TCase& c : {TCase{"fe80::1%3", 7}, TCase{"::1]:80", 3}, TCase{"::ffff:1.2.3.4]", 14},
                         TCase{"1:2:3:4:5:6:7:8:9", 15}}) {
    SCOPED_TRACE(c.Text);
    TIn6Addr addr{};
    int err = -1;
    EXPECT_TRUE(StrToIPv6(c.Text, addr, err));
    EXPECT_EQ(err, c.Err);
  }
}

TEST(ReadScopeIPv6, ReadsTheNumberAndReturnsThePositionAfterIt) {
  TSockAddr addr{};
  // The start index points behind the percent sign: digits at 8 and 9 are read and 10, the
  // bracket, is returned.
  EXPECT_EQ(ReadScopeIPv6("fe80::1%25]", 8, addr), 10);
  EXPECT_EQ(addr.AddrIn6.sin6_scope_id, 25u);
  EXPECT_EQ(ReadScopeIPv6("%7", 1, addr), 2);
  EXPECT_EQ(addr.AddrIn6.sin6_scope_id, 7u);
  EXPECT_EQ(ReadScopeIPv6("%4294967296", 1, addr), -1);
}

TEST(HexStrToInt, ReadsLeadingHexDigits) {
  struct TCase {
    std::string Text;
    std::int32_t Value;
    int Err;
  };
  for (const TCase& c : {TCase{"7fffffff", 0x7FFFFFFF, 8}, TCase{"FfZ", 0xFF, 2}, TCase{"g1", 0, 0},
                         TCase{"", 0, 0}, TCase{"0000000000001:", 1, 13}}) {
    SCOPED_TRACE(c.Text);
    // Preset to -1 so that the zero expected for text without digits must really be written.
    std::int32_t value = -1;
    int err = -1;
    HexStrToInt(c.Text, value, err);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(err, c.Err);
  }
  std::int32_t value = 0;
  int err = 0;
  // 0x80000000 is one above the largest signed 32-bit value. Leading zeros do not count towards
  // this, as the thirteen-digit case above shows.
  EXPECT_THROW(HexStrToInt("80000000", value, err), EIntOverflow);
}

}  // namespace
