/*
 * Covers the socket layer from plain address values up to live sockets on the loopback address. V4
 * and V6 build addresses for the tests of text output and of the rule that picks which interface
 * addresses are offered; that rule is a function of its argument, so made-up interfaces serve. The
 * remaining tests use the real system: its list of interfaces, a wake event signalled from another
 * thread, and a connection that must be refused.
 */
#include <gtest/gtest.h>

#include <linux/if_addr.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Sockets.h"

namespace {

// The address takes the first four of Bytes and the rest become zero. Port 0 stands for no port.
TNetAddress V4(std::uint8_t A, std::uint8_t B, std::uint8_t C, std::uint8_t D, std::uint16_t APort = 0) {
  TNetAddress address;
  address.Bytes = {A, B, C, D};
  address.Port = APort;
  return address;
}

// The head fills Bytes from the front and the tail is set against the end, with zeros between,
// like "::" in the written form. A head of 20 01 0d b8 and a tail of 05 give 2001:db8::5. Together
// they must not exceed the array.
TNetAddress V6(std::initializer_list<std::uint8_t> AHead, std::initializer_list<std::uint8_t> ATail, std::uint16_t APort = 0,
               std::uint32_t AScope = 0) {
  TNetAddress address;
  address.IsIPv6 = true;
  std::copy(AHead.begin(), AHead.end(), address.Bytes.begin());
  std::copy(ATail.begin(), ATail.end(), address.Bytes.end() - ATail.size());
  address.Port = APort;
  address.ScopeId = AScope;
  return address;
}

// With port 0 both the port and the brackets are left out. A scope id goes inside the brackets
// after a percent sign.
TEST(Sockets, AddressesReadAsTheSystemWritesThem) {
  const std::vector<std::pair<TNetAddress, std::string>> cases = {
      {V4(127, 0, 0, 1, 27170), "127.0.0.1:27170"},
      {V4(10, 1, 2, 3), "10.1.2.3"},
      {V6({}, {1}, 27170), "[::1]:27170"},
      {V6({0x20, 0x01, 0x0d, 0xb8}, {0x05}), "2001:db8::5"},
      {V6({0xfe, 0x80}, {0x01}, 80, 3), "[fe80::1%3]:80"},
  };
  for (const auto& [address, text] : cases) EXPECT_EQ(NetAddressToText(address), text);
}

TEST(Sockets, OnlyAddressesOfUpInterfacesThatAreNoLoopbackOrTunnelAreOffered) {
  // Both flags are needed; two rows below leave out one each and are refused.
  const std::uint32_t up = IFF_UP | IFF_RUNNING;
  const TNetAddress lan4 = V4(192, 168, 1, 5);
  const TNetAddress global6 = V6({0x20, 0x01, 0x0d, 0xb8}, {0x05});
  struct TCase {
    std::string Name;
    TInterfaceAddress Address;
    bool Offered;
  };
  // The temporary, tentative and deprecated rows use the same global6 that is accepted as
  // permanent, so the flag alone decides them.
  const std::vector<TCase> cases = {
      {"IPv4 on an ethernet card", {"eth0", up, ARPHRD_ETHER, 0, lan4}, true},
      {"a global IPv6 address", {"eth0", up, ARPHRD_ETHER, IFA_F_PERMANENT, global6}, true},
      {"a unique-local IPv6 address", {"eth0", up, ARPHRD_ETHER, 0, V6({0xfd, 0x12}, {0x01})}, true},
      {"an interface that is down", {"eth1", IFF_UP, ARPHRD_ETHER, 0, lan4}, false},
      {"an interface switched off", {"eth1", IFF_RUNNING, ARPHRD_ETHER, 0, lan4}, false},
      {"the loopback interface", {"lo", up | IFF_LOOPBACK, ARPHRD_LOOPBACK, 0, V4(127, 0, 0, 1)}, false},
      {"a tun device", {"tun0", up | IFF_POINTOPOINT, ARPHRD_NONE, 0, V4(10, 8, 0, 2)}, false},
      {"an IPv6-in-IPv4 tunnel", {"sit1", up, ARPHRD_SIT, 0, global6}, false},
      {"a GRE tunnel", {"gre1", up, ARPHRD_IPGRE, 0, lan4}, false},
      {"a link-local IPv6 address", {"eth0", up, ARPHRD_ETHER, 0, V6({0xfe, 0x80}, {0x01}, 0, 2)}, false},
      {"a site-local IPv6 address", {"eth0", up, ARPHRD_ETHER, 0, V6({0xfe, 0xc0}, {0x01})}, false},
      {"a multicast IPv6 address", {"eth0", up, ARPHRD_ETHER, 0, V6({0xff, 0x02}, {0x01})}, false},
      {"a mapped IPv4 address", {"eth0", up, ARPHRD_ETHER, 0, V6({}, {0xff, 0xff, 10, 0, 0, 1})}, false},
      {"a temporary IPv6 address", {"eth0", up, ARPHRD_ETHER, IFA_F_TEMPORARY, global6}, false},
      {"a tentative IPv6 address", {"eth0", up, ARPHRD_ETHER, IFA_F_TENTATIVE, global6}, false},
      {"a deprecated IPv6 address", {"eth0", up, ARPHRD_ETHER, IFA_F_DEPRECATED, global6}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsOfferedInterfaceAddress(c.Address), c.Offered);
  }
}

TEST(Sockets, TheMachineListsItsLoopbackAddressWithoutOfferingIt) {
  std::vector<TInterfaceAddress> addresses;
  ASSERT_TRUE(ListInterfaceAddresses(addresses));
  bool loopback = false;
  for (const TInterfaceAddress& address : addresses) {
    // The whole 127 block is loopback, so the first byte is enough to tell.
    if (address.Address.IsIPv6 || address.Address.Bytes[0] != 127) continue;
    loopback = true;
    EXPECT_FALSE(IsOfferedInterfaceAddress(address)) << address.Name;
  }
  EXPECT_TRUE(loopback);
}

TEST(Sockets, AWakeEventWakesAPollFromAnotherThread) {
  TWakeEvent wake;
  // A limit of 0 asks without blocking, while -1 further down waits for as long as it takes.
  EXPECT_FALSE(wake.Wait(0));
  std::thread other([&wake] { wake.Signal(); });
  TPollEntry entry{wake.Handle(), true};
  // Works whichever thread comes first, because a signal given before the poll stays pending. The
  // result is the number of ready entries.
  ASSERT_EQ(SocketPoll({&entry, 1}, -1), 1);
  EXPECT_TRUE(entry.Readable);
  other.join();
  // Signals gather until cleared; then the wait blocks again.
  wake.Signal();
  wake.Signal();
  // This one wait clears all that has gathered, including the other thread's signal, which
  // SocketPoll saw but didn't consume.
  EXPECT_TRUE(wake.Wait(-1));
  EXPECT_FALSE(wake.Wait(0));
}

TEST(Sockets, AFailedNonBlockingConnectShowsInTheSocketsError) {
  // A port that was free a moment ago refuses.
  const TSocketHandle probe = SocketOpenStream(false);
  // Binding to port 0 lets the system choose a free port, which is read back below. Once the probe
  // is closed nothing listens there, so a connection to it is refused.
  ASSERT_EQ(SocketBind(probe, V4(127, 0, 0, 1)), 0);
  TNetAddress bound;
  ASSERT_EQ(SocketLocalAddress(probe, bound), 0);
  SocketClose(probe);

  const TSocketHandle socket = SocketOpenStream(false);
  ASSERT_NE(socket, INVALID_SOCKET_HANDLE);
  ASSERT_EQ(SocketSetNonBlocking(socket, true), 0);
  int error = 0;
  // The refusal may come at once or later. In the usual non-blocking case the connect is still
  // under way, so the test polls for writing and then fetches the socket's pending error; a
  // refusal at once is in the last error.
  if (SocketConnect(socket, bound) == -1 && SocketWouldBlock(SocketLastError())) {
    TPollEntry entry{socket, false, true};
    ASSERT_EQ(SocketPoll({&entry, 1}, -1), 1);
    ASSERT_EQ(SocketPendingError(socket, error), 0);
  } else {
    error = SocketLastError();
  }
  EXPECT_EQ(error, ECONNREFUSED);
  SocketClose(socket);
}

}  // namespace
