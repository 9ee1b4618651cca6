/*
 * Checks the text code that GetURN makes of a list of addresses and ParseURN reads back, and the
 * enumeration that refills such a list. The code is Base64 over a count byte, two type bits per
 * entry packed four to a byte, and then the port and address bytes of the entries in order. The
 * tests build entries with Entry, encode one list and parse the code into another, comparing with
 * fixed bytes too, so that an error shared by writer and reader still shows. A refused code must
 * leave the list untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Hashes.h"
#include "core/Threads.h"
#include "network/ConnectionList.h"
#include "tests/network/NetworkTestSupport.h"

namespace {

using TAddressType = TAddressInfo::TAddressType;

TAddressInfo Entry(TAddressType AType, const std::string& AText) {
  TAddressInfo entry;
  entry.AddressType = AType;
  EXPECT_TRUE(FillSockAddr(AText, entry.Addr)) << AText;
  // Done after FillSockAddr, which writes the whole address: the text supplies port and address,
  // and only the family is then swapped.
  if (AType == TAddressType::atSteam) entry.Addr.Addr.sa_family = SockFamilySteam;
  return entry;
}

std::vector<std::uint8_t> CodeBytes(const std::string& ACode) {
  const std::string bytes = Base64Decode(ACode);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Compares the whole structure and not just the fields in use, so a parsed address must match its
// source in the unused bytes as well.
std::vector<std::uint8_t> AddrBytes(const TSockAddr& AAddr) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&AAddr);
  return std::vector<std::uint8_t>(bytes, bytes + sizeof(AAddr));
}

TEST(ConnectionCode, OneIPv4AddressHasItsGoldenCode) {
  TConnectionList list;
  list.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "127.0.0.1:27170"));
  EXPECT_EQ(list.GetURN(), "AQJqIn8AAAE=");
  // Count 1, type 2 (atIPv4_VPN), the port in network order (27170 is 0x6a22), then the four
  // address bytes.
  EXPECT_EQ(CodeBytes(list.GetURN()), Hex("01 02 6a 22 7f 00 00 01"));

  TConnectionList read;
  read.ParseURN("AQJqIn8AAAE=");
  ASSERT_EQ(read.NetworkInterfaces().size(), 1u);
  const TAddressInfo& entry = read.NetworkInterfaces()[0];
  EXPECT_EQ(entry.AddressType, TAddressType::atIPv4_VPN);
  EXPECT_EQ(AddrBytes(entry.Addr), AddrBytes(Loopback4(27170)));
  EXPECT_EQ(read.GetURN(), "AQJqIn8AAAE=");
}

TEST(ConnectionCode, EveryTypeRoundTripsWithTheCodesOwnFamily) {
  TConnectionList list;
  list.AddNetworkInterface(Entry(TAddressType::atSteam, "169.254.1.2:34665"));
  list.AddNetworkInterface(Entry(TAddressType::atIPv6, "[fe80::1%7]:27170"));
  list.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "10.0.0.5:27170"));
  list.AddNetworkInterface(Entry(TAddressType::atIPv6_VPN, "[2001:db8::1]:1"));
  list.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "192.168.1.9:80"));
  const std::string code = list.GetURN();
  const std::vector<std::uint8_t> bytes = CodeBytes(code);
  // Five entries need two type bytes; the fifth type sits in the low bits of the second.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 5);
  // The first entry takes the lowest two bits: read from the right, 00 is atSteam, 01 atIPv6, 10
  // atIPv4_VPN and 11 atIPv6_VPN.
  EXPECT_EQ(bytes[1], 0b11100100);
  EXPECT_EQ(bytes[2], 0b00000010);
  // Count and type bytes, then 6 bytes for each Steam or IPv4 entry (port and address) and 26 for
  // each IPv6 one, 73 in all. The first IPv6 entry thus starts at offset 9 and its last four
  // bytes, the zone, at 31.
  EXPECT_EQ(bytes.size(), 1u + 2u + 6u + 26u + 6u + 26u + 6u);
  // A Steam entry keeps its fake port as it lies: 34665 parsed is 0x8769 in network order.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 3, bytes.begin() + 9), Hex("87 69 a9 fe 01 02"));
  // The zone index follows the address, in the machine's (little-endian) order.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 31, bytes.begin() + 35), Hex("07 00 00 00"));

  TConnectionList read;
  read.ParseURN(code);
  ASSERT_EQ(read.NetworkInterfaces().size(), 5u);
  // The code carries no family, so ParseURN has to derive it from the type; both IPv6 types give
  // the same one.
  const std::vector<std::uint16_t> families = {SockFamilySteam, SockFamilyIPv6, SockFamilyIPv4, SockFamilyIPv6,
                                               SockFamilyIPv4};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.NetworkInterfaces()[i].AddressType, list.NetworkInterfaces()[i].AddressType);
    EXPECT_EQ(read.NetworkInterfaces()[i].Addr.Addr.sa_family, families[i]);
    EXPECT_EQ(AddrBytes(read.NetworkInterfaces()[i].Addr), AddrBytes(list.NetworkInterfaces()[i].Addr));
  }
  EXPECT_EQ(read.GetURN(), code);
}

TEST(ConnectionCode, EmptyAndFullLists) {
  TConnectionList empty;
  EXPECT_EQ(empty.GetURN(), "AA==");
  TConnectionList read;
  // An entry put in beforehand shows that parsing replaces the list instead of adding to it.
  read.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "1.2.3.4:5"));
  read.ParseURN("AA==");
  EXPECT_TRUE(read.NetworkInterfaces().empty());

  TConnectionList full;
  // 255 is the most a count byte can hold. It is no multiple of four, so the last of the 64 type
  // bytes is only partly used; the 256th entry added below makes GetURN throw.
  for (int i = 0; i < 255; ++i) full.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "10.0.0." + std::to_string(i) + ":1"));
  const std::string code = full.GetURN();
  read.ParseURN(code);
  EXPECT_EQ(read.NetworkInterfaces().size(), 255u);
  EXPECT_EQ(read.GetURN(), code);
  full.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "10.0.1.0:1"));
  EXPECT_THROW(full.GetURN(), ERangeError);
}

TEST(ConnectionCode, DamagedCodesAreRefusedAndLeaveTheListAsItWas) {
  const std::string golden = "AQJqIn8AAAE=";
  struct TCase {
    std::string Code;
    bool Range;  // ERangeError, else EConvertError
  };
  // The range cases are valid Base64 whose bytes run out at successive points of the layout; the
  // others already fail as Base64. The binary literal needs its explicit length 8, as it would
  // otherwise end at its first zero byte. Its type byte 0x0a announces two IPv4 entries, but only
  // six bytes follow.
  const std::vector<TCase> cases = {
      {"", true},                          // not even the count
      {"AQ==", true},                      // one address announced, no type byte
      {"AQI=", true},                      // the type, no entry
      {"AQJqIn8AAA==", true},              // the entry cut short
      {Base64Encode(std::string("\x02\x0a\x00\x00\x01\x02\x03\x04", 8)), true},  // the second entry missing
      {"AQJqIn8A AAE=", false},            // a blank is no Base64
      {"AQJqIn8AAAE=\n", false},
      {"AQJq*n8AAAE=", false},
      {"AQJqIn8AAAE", false},              // a bad length
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    TConnectionList list;
    list.ParseURN(golden);
    if (c.Range)
      EXPECT_THROW(list.ParseURN(c.Code), ERangeError);
    else
      EXPECT_THROW(list.ParseURN(c.Code), EConvertError);
    // Holds only if ParseURN changes the list after the whole code has been read, since several
    // cases fail past the count.
    EXPECT_EQ(list.GetURN(), golden);
  }
}

TEST(ConnectionCode, SetPortAndCloneKeepTheEntries) {
  TConnectionList list;
  list.AddNetworkInterface(Entry(TAddressType::atIPv4_VPN, "10.0.0.5"));
  list.AddNetworkInterface(Entry(TAddressType::atIPv6, "2001:db8::5"));
  int finished = 0;
  list.SetOnHostEnumerationFinished([&finished](TConnectionList&) { ++finished; });
  list.SetPort(27170);
  for (const TAddressInfo& entry : list.NetworkInterfaces()) EXPECT_EQ(SockAddrPort(entry.Addr), 27170);
  EXPECT_EQ(GetIPAddress(list.NetworkInterfaces()[0].Addr), "10.0.0.5:27170");
  EXPECT_EQ(GetIPAddress(list.NetworkInterfaces()[1].Addr), "[2001:db8::5]:27170");
  const std::unique_ptr<TConnectionList> copy = list.Clone();
  EXPECT_EQ(copy->GetURN(), list.GetURN());
  // Emptying the copy must not reach the original, so Clone has to copy the entries and not share
  // them.
  copy->NetworkInterfaces().clear();
  EXPECT_EQ(list.NetworkInterfaces().size(), 2u);
}

TEST(ConnectionCode, EnumerationReportsOnTheMainThreadWithOfferedAddressesOnly) {
  TConnectionList list;
  // A marker: if it is still there after the update, the results were added to the old list.
  list.AddNetworkInterface(Entry(TAddressType::atSteam, "169.254.0.1:1"));
  int reports = 0;
  bool onMain = false;
  list.SetOnHostEnumerationFinished([&](TConnectionList& AList) {
    ++reports;
    onMain = TThread::IsMainThread() && &AList == &list;
  });
  list.UpdateNetworkInterfaces();
  // The report arrives through the main thread's queue, so this thread has to run CheckSynchronize
  // for it; the round limit turns a missing report into a failure instead of a hang.
  for (int i = 0; i < kTestWaitMs / 100 && reports == 0; ++i) TThread::CheckSynchronize(100);
  ASSERT_EQ(reports, 1);
  EXPECT_TRUE(onMain);
  // What is found depends on the machine, so the loop checks only what must not be offered; an
  // empty list passes.
  for (const TAddressInfo& entry : list.NetworkInterfaces()) {
    SCOPED_TRACE(entry.Description);
    EXPECT_NE(entry.AddressType, TAddressType::atSteam);  // the list was replaced
    const std::string text = GetIPAddress(entry.Addr);
    EXPECT_FALSE(text.starts_with("127.") || text == "::1" || text.starts_with("fe80")) << text;
  }
}

}  // namespace
