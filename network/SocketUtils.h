#pragma once
// The socket helpers of the TCP transport: its error type, the conversions between our
// socket addresses and the socket layer's, and the text of an address. The system calls
// themselves live in platform/Sockets.h; nothing above the transport sees them.

#include <cstdint>
#include <optional>
#include <string>

#include "core/SysUtils.h"
#include "platform/Sockets.h"
#include "services/AddressUtils.h"

// The socket address family that marks a Steam fake IPv4 address (laid out like IPv4).
constexpr std::uint16_t SockFamilySteam = 34;

// A failed socket step: "Socket error: %d, %s" with the system error and the step.
class ESocketError : public Exception {
public:
  ESocketError(const std::string& AText, std::int32_t ACode);
  const char* ClassName() const noexcept override { return "ESocketError"; }
  std::int32_t ErrorCode() const noexcept { return FErrorCode; }

private:
  std::int32_t FErrorCode;
};

// The system error of the last failed call, kept by a thread or connection.
struct TLastError {
  std::int32_t LastError = 0;
  // Keeps the calling thread's system error when ARc is -1; returns ARc unchanged.
  std::int64_t CheckError(std::int64_t ARc);
};

// Our address as the socket layer takes it; false for a family other than IPv4 and IPv6.
bool ToNetAddress(const TSockAddr& AAddr, TNetAddress& AAddress);
TSockAddr FromNetAddress(const TNetAddress& AAddress);

// The system's text of an address ("a.b.c.d:port", "[v6%scope]:port"); empty for an address
// that is no IP address.
std::string GetIPAddress(const TSockAddr& AAddr);
// The same, or none for an address the system cannot write: AError then holds its reason
// (EAFNOSUPPORT for an address that is no IP address).
std::optional<std::string> IPAddressText(const TSockAddr& AAddr, std::int32_t& AError);

// Switches the socket's non-blocking mode; ESocketError "SetBlocking" on failure.
void SetBlocking(TSocketHandle ASocket, bool AIsBlocking);
