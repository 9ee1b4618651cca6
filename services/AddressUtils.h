#pragma once
// Socket addresses and the parsing of IPv4 and IPv6 address texts with an optional port.

#include <cstdint>
#include <string_view>

// Address families as socket addresses carry them in connection codes and messages.
constexpr std::uint16_t SockFamilyIPv4 = 2;
constexpr std::uint16_t SockFamilyIPv6 = 23;

// An IPv6 address: 16 bytes in network order.
struct TIn6Addr {
  union {
    std::uint8_t s6_addr[16];
    std::uint16_t s6_addr16[8];
    std::uint32_t s6_addr32[4];
  };
};

struct TSockAddrGeneric {
  std::uint16_t sa_family;
  std::uint8_t sa_data[26];
};

struct TSockAddrIn4 {
  std::uint16_t sin_family;
  std::uint16_t sin_port;     // network byte order
  std::uint8_t sin_addr[4];   // network order
  std::uint8_t sin_zero[8];
};

struct TSockAddrIn6 {
  std::uint16_t sin6_family;
  std::uint16_t sin6_port;    // network byte order
  std::uint32_t sin6_flowinfo;
  TIn6Addr sin6_addr;
  std::uint32_t sin6_scope_id;  // host byte order
};

// The 28-byte socket address, seen as a generic, an IPv4 or an IPv6 address.
union TSockAddr {
  TSockAddrGeneric Addr;
  TSockAddrIn4 AddrIn4;
  TSockAddrIn6 AddrIn6;
};
static_assert(sizeof(TSockAddr) == 28);

// The port of an address in host byte order, and setting it.
std::uint16_t SockAddrPort(const TSockAddr& AAddr);

// Parses "a.b.c.d", "a.b.c.d:port", an IPv6 text with an optional "%scope", or "[ipv6]" with an
// optional ":port" into a zeroed addr. False for malformed text or a number out of range;
// never raises for outside input. Positions below are byte offsets into the text.
bool FillSockAddr(std::string_view Address, TSockAddr& addr);

// Reads up to four dotted decimal groups (each below 256, an empty group counts as 0) into
// addr. True when the fourth group was read; err is the position where reading stopped.
bool StrToIPv4(std::string_view Str, std::uint8_t (&addr)[4], int& err);

// Reads an IPv6 text (groups, one "::", an IPv4-mapped tail after "::ffff:") into addr.
// err is the position where reading stopped.
bool StrToIPv6(std::string_view Str, TIn6Addr& addr, int& err);

// Reads the decimal scope identifier starting at ofs into addr's sin6_scope_id. Returns the
// position after the number, or -1 when it does not fit 32 bits.
int ReadScopeIPv6(std::string_view Address, int ofs, TSockAddr& addr);

// The value of the hexadecimal digits at the start of Str, and their count in Err (0 when
// Str does not start with one). Raises EIntOverflow when they exceed a signed 32-bit value.
void HexStrToInt(std::string_view Str, std::int32_t& Value, int& Err);
