/*
 * Builds frames and payloads for the network tests, records what transports report, and finds
 * loopback addresses and ports to test on. The event log and the recording dispatcher work alike:
 * an entry is appended under the lock, waiters are woken after it is released, and a waiter tests
 * its condition under the same lock, so an entry that came before the wait still counts. The
 * two-way transport check builds on this: it sends one fixed list of frames in each direction,
 * waits for their number, then compares the recordings with the list.
 */
#include "tests/network/NetworkTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "core/WireBytes.h"
#include "network/LobbyMessages.h"
#include "platform/Sockets.h"

TBytes Frame(std::uint16_t AType, const TBytes& APayload, std::size_t ASizeField) {
  TBytes frame;
  TWireWriter writer(frame);
  writer.U16(AType);
  // The size counts the four header bytes: a payload of 3 bytes gives 7. As 0 asks for the true
  // size, a frame that claims size 0 cannot be had by passing 0.
  writer.U16(static_cast<std::uint16_t>(ASizeField ? ASizeField : APayload.size() + 4));
  writer.Bytes(APayload);
  return frame;
}

TBytes Join(std::initializer_list<TBytes> AParts) {
  TBytes joined;
  for (const TBytes& part : AParts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

void TEventLog::Add(std::string ALine) {
  {
    std::lock_guard lock(FLock);
    FLines.push_back(std::move(ALine));
  }
  FChanged.notify_all();
}

std::vector<std::string> TEventLog::Lines() const {
  std::lock_guard lock(FLock);
  return FLines;
}

std::size_t TEventLog::Count(const std::string& ALine) const {
  std::lock_guard lock(FLock);
  return static_cast<std::size_t>(std::count(FLines.begin(), FLines.end(), ALine));
}

bool TEventLog::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& APredicate, int AWaitMs) {
  std::unique_lock lock(FLock);
  // The predicate runs with FLock held, so it must work on the vector it is given; calling Lines
  // or Count of the same log from it would lock the mutex twice.
  return FChanged.wait_for(lock, std::chrono::milliseconds(AWaitMs), [&] { return APredicate(FLines); });
}

TRecordingDispatcher::TRecordingDispatcher(std::set<std::uint16_t> AFailOn) {
  for (const std::uint16_t type : AFailOn) SetHandler(type, [](const TFrame&) { throw EBrokenMessage(); });
}

std::vector<TReceivedFrame> TRecordingDispatcher::Frames() const {
  std::lock_guard lock(FLock);
  return FFrames;
}

std::size_t TRecordingDispatcher::FrameCount() const {
  std::lock_guard lock(FLock);
  return FFrames.size();
}

bool TRecordingDispatcher::WaitForFrames(std::size_t ACount, int AWaitMs) {
  std::unique_lock lock(FLock);
  // More frames than asked for also end the wait, so a test that wants an exact number must
  // compare it afterwards, as ExpectFrames does.
  return FChanged.wait_for(lock, std::chrono::milliseconds(AWaitMs), [&] { return FFrames.size() >= ACount; });
}

void TRecordingDispatcher::DefaultHandler(const TFrame& AFrame) {
  TReceivedFrame frame;
  frame.Type = AFrame._Type;
  frame.Size = AFrame.Size;
  frame.Payload.assign(AFrame.Payload().begin(), AFrame.Payload().end());
  {
    std::lock_guard lock(FLock);
    FFrames.push_back(std::move(frame));
  }
  FChanged.notify_all();
}

TFrameList TransportFrames() {
  // The 300 bytes make a frame size of 304, which needs both bytes of the size field.
  return {{LOBBY_Ping, {}}, {LOBBY_SaveData, Pattern(MaxPayloadSize, 1)}, {LOBBY_ChatMessage, Pattern(300, 2)}};
}

void ExpectFrames(const std::vector<TReceivedFrame>& AReceived,
                  const TFrameList& AExpected) {
  // A fatal failure returns from this helper only, before the loop could index past the shorter
  // list; the caller goes on.
  ASSERT_EQ(AReceived.size(), AExpected.size());
  for (std::size_t i = 0; i < AExpected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(AReceived[i].Type, AExpected[i].first);
    EXPECT_EQ(AReceived[i].Size, AExpected[i].second.size() + 4);
    EXPECT_EQ(AReceived[i].Payload, AExpected[i].second);
  }
}

// Both recorders must be empty at the call, because their whole recordings are compared with the
// list. A second call on the same pair would find six frames where three are expected.
void ExpectTransportFramesBothWays(TConnectionData& AClient, TRecordingDispatcher& AClientFrames, TRecordingDispatcher& AHost) {
  const TFrameList frames = TransportFrames();
  for (const auto& [type, payload] : frames) AClient.Send(type, payload.data(), payload.size());
  ASSERT_TRUE(AHost.WaitForFrames(frames.size()));
  for (const auto& [type, payload] : frames) EXPECT_TRUE(AHost.Send(type, payload.data(), payload.size()));
  ASSERT_TRUE(AClientFrames.WaitForFrames(frames.size()));
  ExpectFrames(AHost.Frames(), frames);
  ExpectFrames(AClientFrames.Frames(), frames);
}

TSockAddr Loopback4(std::uint16_t APort) {
  TSockAddr addr;
  EXPECT_TRUE(FillSockAddr("127.0.0.1:" + std::to_string(APort), addr));
  return addr;
}

TSockAddr Loopback6(std::uint16_t APort) {
  TSockAddr addr;
  EXPECT_TRUE(FillSockAddr("[::1]:" + std::to_string(APort), addr));
  return addr;
}

bool HasIPv6Loopback() {
  // An IPv6 socket can open on a machine that has no ::1 configured, so the bind below decides.
  const TSocketHandle socket = SocketOpenStream(true);
  if (socket == INVALID_SOCKET_HANDLE) return false;
  TNetAddress local;
  local.IsIPv6 = true;
  local.Bytes[15] = 1;
  const bool ok = SocketBind(socket, local) == 0;
  SocketClose(socket);
  return ok;
}

// Blanks separate the bytes: "01 ff" gives 1 and 255, while "01ff" is one item, 511, cut to the
// single byte 255.
std::vector<std::uint8_t> Hex(const std::string& AText) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(AText);
  std::string item;
  while (in >> item) bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
  return bytes;
}

std::vector<std::uint8_t> Pattern(std::size_t ASize, std::uint8_t ASeed) {
  std::vector<std::uint8_t> bytes(ASize);
  // With seed 2 the bytes run 2, 9, 16 and so on. Seven is odd, so a value comes back only after
  // 256 bytes.
  for (std::size_t i = 0; i < ASize; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + ASeed);
  return bytes;
}

namespace {

// Binds APort (0: one the system chooses) on every IPv4 address; the port bound, 0 when taken.
std::uint16_t BindAndRelease(std::uint16_t APort) {
  const TSocketHandle socket = SocketOpenStream(false);
  TNetAddress address;
  address.Port = APort;
  std::uint16_t bound = 0;
  // Asking for the local address replaces a requested port 0 by the one the system chose.
  if (SocketBind(socket, address) == 0 && SocketLocalAddress(socket, address) == 0) bound = address.Port;
  SocketClose(socket);
  return bound;
}

}  // namespace

std::uint16_t FreeLoopbackPort() {
  // The system hands the ports of its ephemeral range out by itself (to a connection's own end,
  // to a listener on port 0), so one chosen there may be taken before the test listens on it, as
  // a pilot's own connections once did. The port comes from below that range, where only an
  // explicit bind takes one, from a random start so that tests run side by side part.
  int low = 0, high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  constexpr int kSpan = 8000;
  // A range that starts at 32768 gives the candidates 24768 to 32767. When the file cannot be read
  // low stays 0 and the search is skipped; the limit keeps it out of the privileged ports below
  // 1024.
  if (low - kSpan >= 1024) {
    const int base = low - kSpan;
    const int start = static_cast<int>(std::random_device{}() % kSpan);
    for (int i = 0; i < kSpan; ++i)
      if (const std::uint16_t port = BindAndRelease(static_cast<std::uint16_t>(base + (start + i) % kSpan)))
        return port;
  }
  // Reached when there is no room below the range or all 8000 candidates were taken.
  const std::uint16_t port = BindAndRelease(0);
  EXPECT_NE(port, 0);
  return port;
}
