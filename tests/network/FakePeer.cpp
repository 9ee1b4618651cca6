/*
 * Plays one end of a TCP connection by hand, as client through Connect or as host through Listen
 * and then Accept. Send builds a frame of type, size and payload, and can put a false size in the
 * header. Incoming bytes go from Fill into FBuffer, from which Next cuts frames; WaitFor and
 * WaitClosed are loops over Next. FClosed records that the other side ended the connection, which
 * tells a close from a timeout.
 */
#include "tests/network/FakePeer.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "core/Hashes.h"
#include "core/WireBytes.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace FakePeerCpp {

TNetAddress Address(const std::string& AText, std::uint16_t APort) {
  TNetAddress address;
  address.Port = APort;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; after
  // a bad text the test goes on, marked as failed.
  EXPECT_EQ(::inet_pton(AF_INET, AText.c_str(), address.Bytes.data()), 1) << AText;
  return address;
}

}  // namespace FakePeerCpp

TFakePeer::~TFakePeer() {
  Close();
  // Close ends only the accepted or connected socket; the listener is kept apart so that it can
  // accept again after a Close.
  if (FListener != INVALID_SOCKET_HANDLE) SocketClose(FListener);
}

void TFakePeer::Connect(std::uint16_t APort, const std::string& ASource) {
  FSocket = SocketOpenStream(false);
  ASSERT_NE(FSocket, INVALID_SOCKET_HANDLE);
  // Binding before connecting sets the source address the other side sees; port 0 lets the system
  // pick a free one.
  ASSERT_EQ(SocketBind(FSocket, FakePeerCpp::Address(ASource, 0)), 0) << SocketLastError();
  ASSERT_EQ(SocketConnect(FSocket, FakePeerCpp::Address("127.0.0.1", APort)), 0) << SocketLastError();
}

void TFakePeer::Listen() {
  FListener = SocketOpenStream(false);
  ASSERT_NE(FListener, INVALID_SOCKET_HANDLE);
  ASSERT_EQ(SocketBind(FListener, FakePeerCpp::Address("127.0.0.1", 0)), 0);
  ASSERT_EQ(SocketListen(FListener, 4), 0);
  TNetAddress local;
  // The port was left to the system by binding to 0, so it is known only after the bind and must
  // be read back for ListenPort.
  ASSERT_EQ(SocketLocalAddress(FListener, local), 0);
  FListenPort = local.Port;
}

bool TFakePeer::Accept() {
  TPollEntry entry{FListener, true};
  // Polling first bounds the wait, where a bare accept could block the test forever.
  if (SocketPoll(std::span(&entry, 1), kTestWaitMs) <= 0) return false;
  TNetAddress peer;
  FSocket = SocketAccept(FListener, peer);
  // A new connection starts clean.
  FBuffer.clear();
  FClosed = false;
  return FSocket != INVALID_SOCKET_HANDLE;
}

void TFakePeer::Close() {
  if (FSocket == INVALID_SOCKET_HANDLE) return;
  SocketClose(FSocket);
  FSocket = INVALID_SOCKET_HANDLE;
}

void TFakePeer::Reset() {
  if (FSocket == INVALID_SOCKET_HANDLE) return;
  // Lingering switched on with a time of zero makes the close drop unsent data and send a reset,
  // so it must be set before Close.
  const linger now{1, 0};
  ::setsockopt(FSocket, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
  Close();
}

void TFakePeer::Send(std::uint16_t AType, const std::vector<std::uint8_t>& APayload, std::optional<std::uint16_t> ASize) {
  std::vector<std::uint8_t> frame;
  TWireWriter w(frame);
  w.U16(AType);
  // The size counts the four header bytes: an empty payload gives 4. An ASize changes only this
  // field, and the payload still goes out whole.
  w.U16(ASize ? *ASize : static_cast<std::uint16_t>(APayload.size() + 4));
  frame.insert(frame.end(), APayload.begin(), APayload.end());
  std::size_t sent = 0;
  while (sent < frame.size()) {
    // A stream socket may take only part of the frame, so the loop goes on from what was sent.
    const std::int64_t n = SocketSend(FSocket, frame.data() + sent, frame.size() - sent);
    if (n <= 0) return;  // the other side closed: what it does with that is the test's
    sent += static_cast<std::size_t>(n);
  }
}

bool TFakePeer::Fill(int AWaitMs) {
  TPollEntry entry{FSocket, true};
  if (SocketPoll(std::span(&entry, 1), AWaitMs) <= 0) return false;
  std::uint8_t chunk[65536];
  const std::int64_t n = SocketReceive(FSocket, chunk, sizeof(chunk));
  // Zero is an orderly end and a negative value an error such as a reset; both count as closed. A
  // timeout above also returns false but leaves FClosed alone.
  if (n <= 0) {
    FClosed = true;
    return false;
  }
  FBuffer.insert(FBuffer.end(), chunk, chunk + n);
  return true;
}

std::optional<TReceivedFrame> TFakePeer::Next(int AWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AWaitMs);
  while (true) {
    // The buffer is looked at before the clock and FClosed, so frames that came before a close are
    // still handed out. Both fields are little-endian: 11 00 04 00 is type 17, size 4, no payload.
    // A size below 4 yields no frame, and the call ends by close or timeout.
    if (FBuffer.size() >= 4) {
      const std::uint16_t type = static_cast<std::uint16_t>(FBuffer[0] | (FBuffer[1] << 8));
      const std::uint16_t size = static_cast<std::uint16_t>(FBuffer[2] | (FBuffer[3] << 8));
      if (size >= 4 && FBuffer.size() >= size) {
        TReceivedFrame frame{type, size, std::vector<std::uint8_t>(FBuffer.begin() + 4, FBuffer.begin() + size)};
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + size);
        return frame;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A Fill that timed out goes round once more: the buffer is checked again and the time left,
    // computed anew, ends the loop.
    if (FClosed || left.count() <= 0 || !Fill(static_cast<int>(left.count()))) {
      if (FClosed || left.count() <= 0) return std::nullopt;
    }
  }
}

std::optional<TReceivedFrame> TFakePeer::WaitFor(std::uint16_t AType, int AWaitMs) {
  // Each Next gets the full AWaitMs, so the limit holds per frame and not for the whole wait.
  while (std::optional<TReceivedFrame> frame = Next(AWaitMs)) {
    if (frame->Type == AType) return frame;
    Skipped.push_back(std::move(*frame));
  }
  return std::nullopt;
}

bool TFakePeer::WaitClosed(int AWaitMs) {
  // Frames still arriving are read and discarded, not put in Skipped; false means that the time
  // ran out first.
  while (Next(AWaitMs)) {
  }
  return FClosed;
}

TLobbyInfo BundledNewGameInfo(std::int64_t AYourId, const std::string& ACampaign, const std::string& AScenario) {
  // Binary mode keeps line ends as they are, so the digest covers the exact bytes of the file.
  std::ifstream settings(SourceDir() / "data/campanings" / ACampaign / AScenario / "settings.ini", std::ios::binary);
  TLobbyInfo info;
  info.YourId = AYourId;
  info.SHA1 = SHA1(std::string(std::istreambuf_iterator<char>(settings), {}));
  info.SetProgramVersion();
  info.IsNewGame = true;
  info.Campaign = ACampaign;
  info.Scenario = AScenario;
  return info;
}

TLobbyInfo FerrocoveHostInfo(std::int64_t AYourId) { return BundledNewGameInfo(AYourId, "jorv", "ferrocove"); }
