#pragma once
// The addresses at which a host can be reached (its interfaces' IPv4 and global IPv6
// addresses and its Steam fake address), and the connection code that carries such a list in
// one short Base64 text: the count, the types at two bits each, then each address's port and
// IP fields copied unchanged from its socket address.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "network/SocketUtils.h"

class TTask;
// The program's link to a host: the prefix, then the connection code.
constexpr std::string_view ConnectLinkPrefix = "qor://connect/";

struct TAddressInfo {
  enum class TAddressType : std::uint8_t {
    atSteam,     // a Steam fake IPv4 address (family 34)
    atIPv6,
    atIPv4_VPN,  // any IPv4 address
    atIPv6_VPN   // read like atIPv6; never produced here
  };

  TAddressType AddressType = TAddressType::atIPv4_VPN;
  std::string Description;  // the interface, or the Steam address's text; not in the code
  TSockAddr Addr{};
};

// The entry of a host typed as an address: "a.b.c.d:port" or "[v6]:port" with a port other than
// 0, as an IPv4 (atIPv4_VPN) or IPv6 (atIPv6) entry. False for any other text.
bool ParseHostAddress(std::string_view AText, TAddressInfo& AEntry);

class TConnectionList {
public:
  using TEnumerationFinished = std::function<void(TConnectionList& AList)>;

  TConnectionList() = default;
  // Waits for a running enumeration and drops its report.
  ~TConnectionList();
  TConnectionList(const TConnectionList&) = delete;
  TConnectionList& operator=(const TConnectionList&) = delete;

  std::vector<TAddressInfo>& NetworkInterfaces() { return FNetworkInterfaces; }
  const std::vector<TAddressInfo>& NetworkInterfaces() const { return FNetworkInterfaces; }
  void SetOnHostEnumerationFinished(TEnumerationFinished AEvent) { FOnHostEnumerationFinished = std::move(AEvent); }

  void AddNetworkInterface(const TAddressInfo& ANetworkInterface) { FNetworkInterfaces.push_back(ANetworkInterface); }
  // A copy of the entries with the same OnHostEnumerationFinished.
  std::unique_ptr<TConnectionList> Clone() const;
  // The connection code of the list (without the link prefix); ERangeError beyond 255 entries.
  std::string GetURN() const;
  // Replaces the list with the addresses of a code (without the link prefix). A code that is
  // not Base64 raises EConvertError, one that ends before what it announces ERangeError; the
  // list is then left as it was.
  void ParseURN(std::string_view AURN);
  // Sets the port of every entry.
  void SetPort(std::uint16_t APort);

  // Enumerates this machine's addresses on a thread-pool task, then on the main thread
  // replaces the list with them and calls OnHostEnumerationFinished (also when the system's
  // list could not be read: the list is then empty).
  void UpdateNetworkInterfaces();
  // The addresses a host offers: every up interface that is neither loopback nor a tunnel,
  // its IPv4 addresses and its global IPv6 ones, with the interface's name.
  static std::vector<TAddressInfo> EnumerateLocalAddresses();

private:
  std::vector<TAddressInfo> FNetworkInterfaces;
  TEnumerationFinished FOnHostEnumerationFinished;
  std::shared_ptr<TTask> FEnumeration;
};
