/*
 * Translates between TNetAddress and the system's socket structures and passes the other calls on
 * to Linux with few changes. ToSystem feeds bind and connect, while FromSystem reads what accept,
 * getsockname and getifaddrs return. SocketPoll runs one poll over an array of entries, and
 * TWakeEvent supplies a descriptor that can sit in that array, so another thread can end the wait.
 * ListInterfaceAddresses joins the packet entries, the IP entries and /proc/net/if_inet6 into
 * records that IsOfferedInterfaceAddress then judges from their fields alone.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "core/SysUtils.h"

namespace {

// Fills the storage for the address's family and returns the length that bind and connect must be
// given with it. Only the port changes byte order, since Bytes already holds network order and
// FlowInfo is kept as the system has it.
socklen_t ToSystem(const TNetAddress& AAddress, sockaddr_storage& AStorage) {
  std::memset(&AStorage, 0, sizeof(AStorage));
  if (AAddress.IsIPv6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(AStorage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(AAddress.Port);
    in6.sin6_flowinfo = AAddress.FlowInfo;
    std::memcpy(&in6.sin6_addr, AAddress.Bytes.data(), 16);
    in6.sin6_scope_id = AAddress.ScopeId;
    return sizeof(sockaddr_in6);
  }
  auto& in4 = reinterpret_cast<sockaddr_in&>(AStorage);
  in4.sin_family = AF_INET;
  in4.sin_port = htons(AAddress.Port);
  std::memcpy(&in4.sin_addr, AAddress.Bytes.data(), 4);
  return sizeof(sockaddr_in);
}

// Reads a system address back. The result is reset first, so false leaves a default address. A
// null source or a family other than IPv4 and IPv6 gives false, which ListInterfaceAddresses uses
// to pass over packet entries.
bool FromSystem(const sockaddr* ASource, TNetAddress& AAddress) {
  AAddress = TNetAddress{};
  if (!ASource) return false;
  if (ASource->sa_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, ASource, sizeof(in6));
    AAddress.IsIPv6 = true;
    AAddress.Port = ntohs(in6.sin6_port);
    AAddress.FlowInfo = in6.sin6_flowinfo;
    std::memcpy(AAddress.Bytes.data(), &in6.sin6_addr, 16);
    AAddress.ScopeId = in6.sin6_scope_id;
    return true;
  }
  if (ASource->sa_family == AF_INET) {
    sockaddr_in in4;
    std::memcpy(&in4, ASource, sizeof(in4));
    AAddress.Port = ntohs(in4.sin_port);
    std::memcpy(AAddress.Bytes.data(), &in4.sin_addr, 4);
    return true;
  }
  return false;
}

// IFA_F_* flags of the machine's IPv6 addresses by address bytes, from /proc/net/if_inet6
// (getifaddrs does not carry them). Empty when the file cannot be read.
std::map<std::array<std::uint8_t, 16>, std::uint32_t> ReadIPv6AddressFlags() {
  std::map<std::array<std::uint8_t, 16>, std::uint32_t> flags;
  std::ifstream file("/proc/net/if_inet6");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string hex, index, prefix, scope, flagText;
    // A line needs five fields and an address of exactly 32 hex digits; others are skipped.
    if (!(fields >> hex >> index >> prefix >> scope >> flagText) || hex.size() != 32) continue;
    std::array<std::uint8_t, 16> bytes{};
    bool ok = true;
    for (std::size_t i = 0; i < 16 && ok; ++i) {
      unsigned value = 0;
      // Two digits make one byte: text starting with fe80 gives 0xFE from offset 0 and 0x80 from
      // offset 2.
      ok = std::sscanf(hex.c_str() + 2 * i, "%2x", &value) == 1;
      bytes[i] = static_cast<std::uint8_t>(value);
    }
    if (ok) flags[bytes] = static_cast<std::uint32_t>(std::strtoul(flagText.c_str(), nullptr, 16));
  }
  return flags;
}

}  // namespace

int SocketLastError() { return errno; }

TSocketHandle SocketOpenStream(bool AIPv6) {
  return ::socket(AIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

int SocketClose(TSocketHandle ASocket) { return ::close(ASocket); }

int SocketShutdown(TSocketHandle ASocket) { return ::shutdown(ASocket, SHUT_RDWR); }

int SocketSetNonBlocking(TSocketHandle ASocket, bool ANonBlocking) {
  // The current flags are read first so that only O_NONBLOCK changes and the other status flags
  // survive.
  const int flags = ::fcntl(ASocket, F_GETFL, 0);
  if (flags == -1) return -1;
  return ::fcntl(ASocket, F_SETFL, ANonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

int SocketSetReuseAddress(TSocketHandle ASocket) {
  const int on = 1;
  return ::setsockopt(ASocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
}

// Has to come before SocketBind, because Linux refuses the option on a bound socket.
int SocketSetIPv6Only(TSocketHandle ASocket) {
  const int on = 1;
  return ::setsockopt(ASocket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
}

int SocketSetNoDelay(TSocketHandle ASocket) {
  const int on = 1;
  return ::setsockopt(ASocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

int SocketBind(TSocketHandle ASocket, const TNetAddress& AAddress) {
  sockaddr_storage storage;
  const socklen_t length = ToSystem(AAddress, storage);
  return ::bind(ASocket, reinterpret_cast<const sockaddr*>(&storage), length);
}

int SocketListen(TSocketHandle ASocket, int ABacklog) { return ::listen(ASocket, ABacklog); }

// On Linux the accepted socket does not inherit O_NONBLOCK from the listener, so a caller that
// wants it sets it itself. APeer is left alone when the accept fails.
TSocketHandle SocketAccept(TSocketHandle ASocket, TNetAddress& APeer) {
  sockaddr_storage storage{};
  socklen_t length = sizeof(storage);
  const TSocketHandle client = ::accept4(ASocket, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC);
  if (client != INVALID_SOCKET_HANDLE) FromSystem(reinterpret_cast<const sockaddr*>(&storage), APeer);
  return client;
}

int SocketConnect(TSocketHandle ASocket, const TNetAddress& AAddress) {
  sockaddr_storage storage;
  const socklen_t length = ToSystem(AAddress, storage);
  return ::connect(ASocket, reinterpret_cast<const sockaddr*>(&storage), length);
}

// The return value says whether the query worked, AError how the connect ended. Reading SO_ERROR
// also clears it, so a second call no longer shows the same error.
int SocketPendingError(TSocketHandle ASocket, int& AError) {
  socklen_t length = sizeof(AError);
  AError = 0;
  return ::getsockopt(ASocket, SOL_SOCKET, SO_ERROR, &AError, &length);
}

int SocketLocalAddress(TSocketHandle ASocket, TNetAddress& AAddress) {
  sockaddr_storage storage{};
  socklen_t length = sizeof(storage);
  if (::getsockname(ASocket, reinterpret_cast<sockaddr*>(&storage), &length) == -1) return -1;
  if (FromSystem(reinterpret_cast<const sockaddr*>(&storage), AAddress)) return 0;
  // getsockname itself succeeded here, so errno is set by hand to give SocketLastError a reason.
  errno = EAFNOSUPPORT;
  return -1;
}

int SocketAvailable(TSocketHandle ASocket, int& ACount) {
  ACount = 0;
  return ::ioctl(ASocket, FIONREAD, &ACount);
}

std::int64_t SocketSend(TSocketHandle ASocket, const void* AData, std::size_t ACount) {
  return ::send(ASocket, AData, ACount, MSG_NOSIGNAL);
}

std::int64_t SocketReceive(TSocketHandle ASocket, void* ABuffer, std::size_t ACount) {
  return ::recv(ASocket, ABuffer, ACount, 0);
}

bool SocketWouldBlock(int AError) { return AError == EAGAIN || AError == EWOULDBLOCK || AError == EINPROGRESS; }

bool SocketFamilyUnavailable(int AError) {
  return AError == EAFNOSUPPORT || AError == EPFNOSUPPORT || AError == EADDRNOTAVAIL;
}

// Brackets appear only with a port, where they keep its colon apart from those of the address: ::1
// with port 80 gives [::1]:80, and fe80::1 with scope 2 and port 0 gives fe80::1%2.
std::string NetAddressToText(const TNetAddress& AAddress) {
  char text[INET6_ADDRSTRLEN] = {};
  if (!::inet_ntop(AAddress.IsIPv6 ? AF_INET6 : AF_INET, AAddress.Bytes.data(), text, sizeof(text))) return {};
  std::string result = text;
  if (AAddress.IsIPv6) {
    if (AAddress.ScopeId != 0) result += "%" + std::to_string(AAddress.ScopeId);
    if (AAddress.Port != 0) result = "[" + result + "]";
  }
  if (AAddress.Port != 0) result += ":" + std::to_string(AAddress.Port);
  return result;
}

// Entries and pollfd records share their index. Results are cleared before the wait, so they stay
// false after a time-out or a failure.
int SocketPoll(std::span<TPollEntry> AEntries, int ATimeoutMs) {
  std::vector<pollfd> fds(AEntries.size());
  for (std::size_t i = 0; i < AEntries.size(); ++i) {
    TPollEntry& entry = AEntries[i];
    entry.Readable = entry.Writable = entry.Failed = entry.HungUp = false;
    fds[i].fd = entry.Handle;
    fds[i].events = static_cast<short>((entry.WantRead ? POLLIN : 0) | (entry.WantWrite ? POLLOUT : 0));
  }
  const int ready = ::poll(fds.data(), fds.size(), ATimeoutMs);
  if (ready <= 0) return ready == -1 && errno == EINTR ? 0 : ready;
  for (std::size_t i = 0; i < AEntries.size(); ++i) {
    const short events = fds[i].revents;
    TPollEntry& entry = AEntries[i];
    entry.Readable = (events & POLLIN) != 0;
    entry.Writable = (events & POLLOUT) != 0;
    // The system reports errors, invalid handles and hang-ups unasked, so an entry with neither
    // Want flag can still become ready.
    entry.Failed = (events & (POLLERR | POLLNVAL)) != 0;
    entry.HungUp = (events & POLLHUP) != 0;
  }
  return ready;
}

// The counter starts at 0, which means not signalled. Being non-blocking keeps Signal from waiting
// on a full counter and Clear from waiting on an empty one.
TWakeEvent::TWakeEvent() : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (FHandle == -1) throw EOSError("eventfd: " + SysErrorMessage(errno), static_cast<std::uint32_t>(errno));
}

TWakeEvent::~TWakeEvent() { ::close(FHandle); }

void TWakeEvent::Signal() {
  const std::uint64_t one = 1;
  // A full counter still wakes the waiter, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(FHandle, &one, sizeof(one));
}

// One read returns the whole counter and resets it to 0, so three signals before a Clear count as
// one wake-up. Without a signal the read just fails and nothing changes.
void TWakeEvent::Clear() {
  std::uint64_t value;
  [[maybe_unused]] const ssize_t read = ::read(FHandle, &value, sizeof(value));
}

// A time-out, an interrupted wait and a failed poll all answer false.
bool TWakeEvent::Wait(int ATimeoutMs) {
  pollfd fd{FHandle, POLLIN, 0};
  if (::poll(&fd, 1, ATimeoutMs) <= 0) return false;
  Clear();
  return true;
}

// Tests the interface first, then its hardware type, then the address; an unknown hardware type of
// 0 is not refused.
bool IsOfferedInterfaceAddress(const TInterfaceAddress& AAddress) {
  if ((AAddress.Flags & IFF_UP) == 0 || (AAddress.Flags & IFF_RUNNING) == 0) return false;
  if ((AAddress.Flags & IFF_LOOPBACK) != 0) return false;
  switch (AAddress.HardwareType) {
    case ARPHRD_LOOPBACK:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case 823:  // IPv6 GRE, not named by every C library
    case ARPHRD_NONE:  // tun devices and the like
      return false;
    default:
      break;
  }
  if (!AAddress.Address.IsIPv6) return true;
  if (AAddress.AddressFlags & (IFA_F_TEMPORARY | IFA_F_DEPRECATED | IFA_F_TENTATIVE | IFA_F_DADFAILED)) return false;
  const std::array<std::uint8_t, 16>& b = AAddress.Address.Bytes;
  if (b[0] == 0xFF) return false;                                    // multicast
  // The top bit of the second byte covers FE80 to FEFF in one test. Addresses starting with FC or
  // FD pass it.
  if (b[0] == 0xFE && (b[1] & 0x80) == 0x80) return false;           // link-local and site-local
  bool zeroHead = true;
  for (int i = 0; i < 10; ++i) zeroHead = zeroHead && b[i] == 0;
  if (zeroHead) return false;  // unspecified, loopback, mapped and compatible IPv4
  // A scope number has meaning only on this machine, so an address that needs one is of no use to
  // others.
  return AAddress.Address.ScopeId == 0;
}

bool ListInterfaceAddresses(std::vector<TInterfaceAddress>& AAddresses) {
  AAddresses.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == -1) return false;
  std::map<std::string, std::uint16_t> hardware;
  // The hardware types are gathered in a pass of their own, because an interface's packet entry
  // need not come before its IP entries.
  for (const ifaddrs* item = list; item; item = item->ifa_next)
    if (item->ifa_addr && item->ifa_addr->sa_family == AF_PACKET)
      hardware[item->ifa_name] = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr)->sll_hatype;
  const auto flags6 = ReadIPv6AddressFlags();
  for (const ifaddrs* item = list; item; item = item->ifa_next) {
    TInterfaceAddress entry;
    // Also skips interfaces without an address, whose ifa_addr is null.
    if (!FromSystem(item->ifa_addr, entry.Address)) continue;
    entry.Name = item->ifa_name ? item->ifa_name : "";
    entry.Flags = item->ifa_flags;
    if (const auto found = hardware.find(entry.Name); found != hardware.end()) entry.HardwareType = found->second;
    if (entry.Address.IsIPv6)
      if (const auto found = flags6.find(entry.Address.Bytes); found != flags6.end()) entry.AddressFlags = found->second;
    AAddresses.push_back(std::move(entry));
  }
  ::freeifaddrs(list);
  return true;
}
