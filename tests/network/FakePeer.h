#pragma once
// A scripted peer over a plain loopback socket: it writes frames exactly as given (crafted
// ones too) and reads what comes back, so the lobbies can be tested against a peer that
// breaks the rules. Reads wait for a frame or the peer's close, bounded by kTestWaitMs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/LobbyMessages.h"
#include "platform/Sockets.h"
#include "tests/network/NetworkTestSupport.h"

class TFakePeer {
public:
  TFakePeer() = default;
  ~TFakePeer();
  TFakePeer(const TFakePeer&) = delete;
  TFakePeer& operator=(const TFakePeer&) = delete;

  // Connects to 127.0.0.1:APort from ASource (an address of 127/8).
  void Connect(std::uint16_t APort, const std::string& ASource = "127.0.0.1");
  // A host's side: accepts one client on a listening socket of its own (ListenPort).
  void Listen();
  std::uint16_t ListenPort() const { return FListenPort; }
  bool Accept();
  void Close();
  // Closes with a reset, as a peer's end does when it leaves unread data behind.
  void Reset();

  // One frame with the payload as given; ASize overrides the length field.
  void Send(std::uint16_t AType, const std::vector<std::uint8_t>& APayload = {}, std::optional<std::uint16_t> ASize = {});
  template <class T>
  void SendRecord(std::uint16_t AType, const T& ARecord) {
    Send(AType, ARecord.Encode());
  }
  // The next frame; none when the peer closed or the time ran out (Closed tells which).
  std::optional<TReceivedFrame> Next(int AWaitMs = kTestWaitMs);
  // The next frame of AType, the frames before it kept in Skipped.
  std::optional<TReceivedFrame> WaitFor(std::uint16_t AType, int AWaitMs = kTestWaitMs);
  // Waits until the other side closes the connection.
  bool WaitClosed(int AWaitMs = kTestWaitMs);
  bool Closed() const { return FClosed; }

  std::vector<TReceivedFrame> Skipped;

private:
  bool Fill(int AWaitMs);

  TSocketHandle FSocket = INVALID_SOCKET_HANDLE;
  TSocketHandle FListener = INVALID_SOCKET_HANDLE;
  std::uint16_t FListenPort = 0;
  std::vector<std::uint8_t> FBuffer;
  bool FClosed = false;
};

// The "Info" a host sends the joining player AYourId for a new game of the bundled scenario
// ACampaign/AScenario (its settings file digested from the source tree's data).
TLobbyInfo BundledNewGameInfo(std::int64_t AYourId, const std::string& ACampaign, const std::string& AScenario);
// The "Info" with which a scripted host lets a player into its lobby of ferrocove (the bundled
// campaign "jorv"), the player's identifier AYourId.
TLobbyInfo FerrocoveHostInfo(std::int64_t AYourId = 42);
