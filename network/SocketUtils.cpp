/*
 * Translates between the socket layer's raw addresses and the program's own TNetAddress, and turns
 * failed socket steps into errors. Text is made in two stages, the raw address becoming a
 * TNetAddress that is then written out, so a family the first stage refuses never reaches the
 * second. Ports change byte order on the way, because a raw address holds them in network order.
 */
#include "network/SocketUtils.h"

#include <cerrno>
#include <cstring>

#include "core/Format.h"

ESocketError::ESocketError(const std::string& AText, std::int32_t ACode)
    : Exception(Format("Socket error: %d, %s", ACode, AText)), FErrorCode(ACode) {}

std::int64_t TLastError::CheckError(std::int64_t ARc) {
  // A successful call leaves LastError alone, so the error of an earlier failure stays readable.
  if (ARc == -1) LastError = SocketLastError();
  return ARc;
}

bool ToNetAddress(const TSockAddr& AAddr, TNetAddress& AAddress) {
  // Reset before the family is tested: a refused address leaves defaults behind, and an IPv4 one
  // leaves the bytes after its first four at their defaults.
  AAddress = TNetAddress{};
  if (AAddr.Addr.sa_family == SockFamilyIPv4) {
    AAddress.Port = SockAddrPort(AAddr);
    std::memcpy(AAddress.Bytes.data(), AAddr.AddrIn4.sin_addr, 4);
    return true;
  }
  if (AAddr.Addr.sa_family == SockFamilyIPv6) {
    AAddress.IsIPv6 = true;
    AAddress.Port = SockAddrPort(AAddr);
    AAddress.FlowInfo = AAddr.AddrIn6.sin6_flowinfo;
    std::memcpy(AAddress.Bytes.data(), AAddr.AddrIn6.sin6_addr.s6_addr, 16);
    AAddress.ScopeId = AAddr.AddrIn6.sin6_scope_id;
    return true;
  }
  return false;
}

TSockAddr FromNetAddress(const TNetAddress& AAddress) {
  TSockAddr addr;
  std::memset(&addr, 0, sizeof(addr));
  // Swaps the two bytes: port 80 (0x0050) becomes 0x5000, which a little-endian machine stores as
  // 00 50, the network order. The cast drops the bits that the left shift pushes above 16.
  const std::uint16_t port = static_cast<std::uint16_t>((AAddress.Port >> 8) | (AAddress.Port << 8));
  if (AAddress.IsIPv6) {
    addr.AddrIn6.sin6_family = SockFamilyIPv6;
    addr.AddrIn6.sin6_port = port;
    addr.AddrIn6.sin6_flowinfo = AAddress.FlowInfo;
    std::memcpy(addr.AddrIn6.sin6_addr.s6_addr, AAddress.Bytes.data(), 16);
    addr.AddrIn6.sin6_scope_id = AAddress.ScopeId;
  } else {
    addr.AddrIn4.sin_family = SockFamilyIPv4;
    addr.AddrIn4.sin_port = port;
    std::memcpy(addr.AddrIn4.sin_addr, AAddress.Bytes.data(), 4);
  }
  return addr;
}

std::string GetIPAddress(const TSockAddr& AAddr) {
  std::int32_t error = 0;
  return IPAddressText(AAddr, error).value_or(std::string());
}

// AError is written only on the two failing paths; on success it keeps whatever the caller had in
// it.
std::optional<std::string> IPAddressText(const TSockAddr& AAddr, std::int32_t& AError) {
  TNetAddress address;
  if (!ToNetAddress(AAddr, address)) {
    AError = EAFNOSUPPORT;
    return std::nullopt;
  }
  std::string text = NetAddressToText(address);
  if (text.empty()) {
    AError = SocketLastError();
    return std::nullopt;
  }
  return text;
}

void SetBlocking(TSocketHandle ASocket, bool AIsBlocking) {
  // The argument is inverted, since the socket layer is asked for non-blocking mode.
  if (SocketSetNonBlocking(ASocket, !AIsBlocking) == -1) throw ESocketError("SetBlocking", SocketLastError());
}
