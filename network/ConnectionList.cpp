/*
 * Turns typed host names, local interfaces and connection codes into one list of socket addresses,
 * and turns that list back into a code. The writer and the parser share the entry sizes and the
 * two-bit type layout, so a change to one side must be matched in the other. The list itself is
 * replaced whole: by a parsed code once it has been read to the end, or by a background
 * enumeration that reports through the main thread's queue. The destructor settles that
 * enumeration before the object goes.
 */
#include "network/ConnectionList.h"

#include <cstring>

#include "core/Hashes.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "core/WireBytes.h"
#include "network/SocketUtils.h"

namespace {

using TAddressType = TAddressInfo::TAddressType;

// Port 2 bytes and address 4.
constexpr std::size_t kIPv4EntrySize = 6;
// Port 2 bytes, flow information 4, address 16 and scope 4.
constexpr std::size_t kIPv6EntrySize = 26;

bool IsIPv6Type(TAddressType AType) { return AType == TAddressType::atIPv6 || AType == TAddressType::atIPv6_VPN; }

// The entry's fields from the port on, as a socket address holds them.
std::size_t EntrySize(TAddressType AType) { return IsIPv6Type(AType) ? kIPv6EntrySize : kIPv4EntrySize; }

bool IsBase64Character(char AChar) {
  return (AChar >= 'A' && AChar <= 'Z') || (AChar >= 'a' && AChar <= 'z') || (AChar >= '0' && AChar <= '9') ||
         AChar == '+' || AChar == '/' || AChar == '=';
}

// Restores what the code leaves out: a Steam entry has the size of an IPv4 one but keeps its own
// family, and both IPv6 types fall to the default.
std::uint16_t FamilyOf(TAddressType AType) {
  switch (AType) {
    case TAddressType::atSteam:
      return SockFamilySteam;
    case TAddressType::atIPv4_VPN:
      return SockFamilyIPv4;
    default:
      return SockFamilyIPv6;
  }
}

}  // namespace

bool ParseHostAddress(std::string_view AText, TAddressInfo& AEntry) {
  // Filled apart from AEntry, so a refused text leaves the caller's entry untouched.
  TAddressInfo entry;
  if (!FillSockAddr(AText, entry.Addr) || SockAddrPort(entry.Addr) == 0) return false;
  entry.AddressType = entry.Addr.Addr.sa_family == SockFamilyIPv6 ? TAddressType::atIPv6 : TAddressType::atIPv4_VPN;
  AEntry = entry;
  return true;
}

TConnectionList::~TConnectionList() {
  if (FEnumeration) {
    FEnumeration->Cancel();
    FEnumeration->Wait();
  }
  // Comes after the wait: a task still running could queue its report once the queue had been
  // cleared, and that report would reach a destroyed list.
  TThread::RemoveQueuedEvents(this);
}

// FEnumeration is not copied: a running enumeration reports to the original alone.
std::unique_ptr<TConnectionList> TConnectionList::Clone() const {
  auto copy = std::make_unique<TConnectionList>();
  copy->FNetworkInterfaces = FNetworkInterfaces;
  copy->FOnHostEnumerationFinished = FOnHostEnumerationFinished;
  return copy;
}

std::string TConnectionList::GetURN() const {
  const std::size_t count = FNetworkInterfaces.size();
  // The count travels in a single byte.
  if (count > 255) throw ERangeError();
  // Four types fit a byte, rounded up: 5 entries take 2 type bytes, 3 with the count. Entry 5 then
  // lands in bytes[2], shifted by 2.
  std::vector<std::uint8_t> bytes(1 + (count + 3) / 4, 0);
  bytes[0] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i)
    bytes[1 + 2 * i / 8] |= static_cast<std::uint8_t>(static_cast<unsigned>(FNetworkInterfaces[i].AddressType) << (2 * i % 8));
  for (const TAddressInfo& entry : FNetworkInterfaces) {
    // Skips the family, which ParseURN rebuilds from the type.
    const auto* fields = reinterpret_cast<const std::uint8_t*>(&entry.Addr) + sizeof(entry.Addr.Addr.sa_family);
    bytes.insert(bytes.end(), fields, fields + EntrySize(entry.AddressType));
  }
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TConnectionList::ParseURN(std::string_view AURN) {
  for (const char ch : AURN)
    if (!IsBase64Character(ch)) throw EConvertError("Invalid Base64 text");
  const std::string code = Base64Decode(AURN);
  TWireReader reader(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(code.data()), code.size()));
  try {
    const std::size_t count = reader.U8();
    const std::span<const std::uint8_t> types = reader.Bytes((count + 3) / 4);
    std::vector<TAddressInfo> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
      TAddressInfo& entry = entries[i];
      // The mask leaves 0 to 3, and each of these is a declared type.
      entry.AddressType = static_cast<TAddressType>((types[2 * i / 8] >> (2 * i % 8)) & 3);
      std::memset(&entry.Addr, 0, sizeof(entry.Addr));
      // The family is the code's own, whatever value the system gives the same family.
      entry.Addr.Addr.sa_family = FamilyOf(entry.AddressType);
      const std::span<const std::uint8_t> fields = reader.Bytes(EntrySize(entry.AddressType));
      std::memcpy(reinterpret_cast<std::uint8_t*>(&entry.Addr) + sizeof(entry.Addr.Addr.sa_family), fields.data(),
                  fields.size());
    }
    // Reached only when every entry was read, so a code that ends early changes nothing.
    FNetworkInterfaces = std::move(entries);
  } catch (const EReadError&) {
    throw ERangeError();
  }
}

void TConnectionList::SetPort(std::uint16_t APort) {
  // High byte first: 8080 is 0x1F90, stored as 1F 90.
  const std::uint8_t networkOrder[2] = {static_cast<std::uint8_t>(APort >> 8), static_cast<std::uint8_t>(APort)};
  // The port directly follows the family in IPv4 and IPv6 socket addresses alike, so the IPv4 view
  // serves both.
  for (TAddressInfo& entry : FNetworkInterfaces) std::memcpy(&entry.Addr.AddrIn4.sin_port, networkOrder, 2);
}

void TConnectionList::UpdateNetworkInterfaces() {
  // An earlier task ends before its handle is replaced, so the destructor has just one to wait
  // for.
  if (FEnumeration) FEnumeration->Wait();
  FEnumeration = TTask::Run([this](TTask&) {
    std::vector<TAddressInfo> found = EnumerateLocalAddresses();
    // Queued under this object, which lets the destructor withdraw it.
    TThread::ForceQueue(this, [this, found = std::move(found)]() mutable {
      FNetworkInterfaces = std::move(found);
      if (FOnHostEnumerationFinished) FOnHostEnumerationFinished(*this);
    });
  });
}

std::vector<TAddressInfo> TConnectionList::EnumerateLocalAddresses() {
  std::vector<TInterfaceAddress> addresses;
  std::vector<TAddressInfo> result;
  // An unreadable list leaves nothing to offer; the caller still hears of the end.
  if (!ListInterfaceAddresses(addresses)) return result;
  for (const TInterfaceAddress& address : addresses) {
    if (!IsOfferedInterfaceAddress(address)) continue;
    TAddressInfo entry;
    entry.AddressType = address.Address.IsIPv6 ? TAddressType::atIPv6 : TAddressType::atIPv4_VPN;
    entry.Description = address.Name;
    entry.Addr = FromNetAddress(address.Address);
    result.push_back(std::move(entry));
  }
  return result;
}
