#pragma once
// TCP sockets, readiness polling, wake-up events and the machine's interface addresses, over
// POSIX sockets, poll, eventfd and getifaddrs. Calls answer like the system does: -1 (or the
// invalid handle) on failure with the reason in SocketLastError(); nothing here raises.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using TSocketHandle = int;
constexpr TSocketHandle INVALID_SOCKET_HANDLE = -1;

// An IP address and port as the socket layer takes them.
struct TNetAddress {
  bool IsIPv6 = false;
  std::uint16_t Port = 0;               // host byte order
  std::array<std::uint8_t, 16> Bytes{};  // network order; IPv4 uses the first four
  std::uint32_t FlowInfo = 0;            // as the system keeps it in its address
  std::uint32_t ScopeId = 0;
};

// The error of the calling thread's last failed call (errno).
int SocketLastError();

// A stream socket of the family, close-on-exec, blocking. EAFNOSUPPORT when the machine has
// no stack for it.
TSocketHandle SocketOpenStream(bool AIPv6);
int SocketClose(TSocketHandle ASocket);
// Ends both directions at once: a thread polling the socket sees it hang up.
int SocketShutdown(TSocketHandle ASocket);
int SocketSetNonBlocking(TSocketHandle ASocket, bool ANonBlocking);
int SocketSetReuseAddress(TSocketHandle ASocket);
// An IPv6 socket that serves IPv6 alone, so an IPv4 socket may share its port.
int SocketSetIPv6Only(TSocketHandle ASocket);
// Sends each write at once instead of holding a small one back until the last is acknowledged.
int SocketSetNoDelay(TSocketHandle ASocket);
int SocketBind(TSocketHandle ASocket, const TNetAddress& AAddress);
int SocketListen(TSocketHandle ASocket, int ABacklog);
// The accepted socket (close-on-exec, blocking) or the invalid handle.
TSocketHandle SocketAccept(TSocketHandle ASocket, TNetAddress& APeer);
// A non-blocking socket answers -1 with EINPROGRESS while the connection is being made.
int SocketConnect(TSocketHandle ASocket, const TNetAddress& AAddress);
// The outcome of a non-blocking connect once the socket polled writable: 0 or the error.
int SocketPendingError(TSocketHandle ASocket, int& AError);
int SocketLocalAddress(TSocketHandle ASocket, TNetAddress& AAddress);
// Bytes waiting to be read.
int SocketAvailable(TSocketHandle ASocket, int& ACount);
// Never raises SIGPIPE: a closed peer answers -1 with EPIPE.
std::int64_t SocketSend(TSocketHandle ASocket, const void* AData, std::size_t ACount);
// 0 when the peer closed its side.
std::int64_t SocketReceive(TSocketHandle ASocket, void* ABuffer, std::size_t ACount);
// True for the errors of a non-blocking call that would have to wait.
bool SocketWouldBlock(int AError);
// True for the errors that say the machine has no stack or address for a family.
bool SocketFamilyUnavailable(int AError);

// The system's text of an address: "a.b.c.d:port", "[v6%scope]:port", without the port when
// it is 0. Empty for an address the system cannot write.
std::string NetAddressToText(const TNetAddress& AAddress);

// One socket of a poll: what is asked and, after SocketPoll, what happened.
struct TPollEntry {
  TSocketHandle Handle = INVALID_SOCKET_HANDLE;
  bool WantRead = false;
  bool WantWrite = false;
  bool Readable = false;  // data, a connection to accept, or the peer's close
  bool Writable = false;
  bool Failed = false;    // an error or an invalid handle (the exception set)
  bool HungUp = false;
};

// Waits up to ATimeoutMs (-1: no limit) until an entry is ready. The number of ready entries,
// 0 on time-out, -1 on failure (an interrupted wait answers 0).
int SocketPoll(std::span<TPollEntry> AEntries, int ATimeoutMs);

// A wake-up that a poll can wait on beside sockets (eventfd): any thread signals it, the
// waiting thread clears it.
class TWakeEvent {
public:
  TWakeEvent();  // raises EOSError when the system refuses the descriptor
  ~TWakeEvent();
  TWakeEvent(const TWakeEvent&) = delete;
  TWakeEvent& operator=(const TWakeEvent&) = delete;

  void Signal();
  void Clear();
  // The descriptor to poll for reading.
  TSocketHandle Handle() const { return FHandle; }
  // Waits up to ATimeoutMs (-1: no limit) for a signal and clears it; true when signalled.
  bool Wait(int ATimeoutMs);

private:
  TSocketHandle FHandle;
};

// A unicast address of a network interface, with what decides whether it is offered.
struct TInterfaceAddress {
  std::string Name;            // the interface's name
  std::uint32_t Flags = 0;     // IFF_* of the interface
  std::uint16_t HardwareType = 0;  // ARPHRD_* of the interface, 0 when unknown
  std::uint32_t AddressFlags = 0;  // IFA_F_* of an IPv6 address, 0 when unknown
  TNetAddress Address;
};

// Whether an address is one a host offers to its players: the interface is up and running
// and is neither loopback nor a tunnel; IPv4 addresses always, IPv6 only those of global
// scope (not link-local, site-local, loopback, unspecified, multicast or mapped IPv4) that
// are neither temporary, deprecated nor tentative.
bool IsOfferedInterfaceAddress(const TInterfaceAddress& AAddress);
// Every unicast address of the machine's interfaces (getifaddrs); false when the list cannot
// be read.
bool ListInterfaceAddresses(std::vector<TInterfaceAddress>& AAddresses);
