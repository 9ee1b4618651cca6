// Lobby frames come from untrusted peers: any sequence of frames fed to a host's connection
// (admitted or not) or to a client that has taken the host's "Info" must be handled or
// refused with one of our exceptions, never crash, and never break the lobby's own rules: the
// host keeps at most eight players, the client's list always holds its own player.
//
// Input: the first byte chooses the side (bit 0: the client, else the host) and, for the host,
// whether the peer is admitted first (bit 1); then frames of a type byte, a 16-bit
// little-endian length and that many payload bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/TurnEngine.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"
#include "tests/fuzz/FuzzSample.h"

namespace {

// A connection that goes nowhere: what the lobbies send is dropped.
class TNullConnection : public TConnectionData {
public:
  using TConnectionData::Send;
  bool ProcessData() override { return false; }
  void Send(std::uint16_t, const void*, std::size_t ACount) override {
    if (ACount > MaxPayloadSize) throw ERangeError();
  }
};

// A client whose host names the mounted sample: the scenario is ":active:" already.
class TFuzzClient : public TLobbyIPClient {
public:
  TFuzzClient() : TLobbyIPClient(nullptr, nullptr, nullptr) {}
  void SetCampaign(const std::string&, const std::string&) override {}
};

struct TWorld : TFuzzSample {
  TWorld() : TFuzzSample("tv_fuzz_lobby_peers") {
    InstallTurnEngine();
    TGameEngine::ClassCreate();
    GameEventsInitialize();
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

TFrame MakeFrame(std::uint16_t AType, std::vector<std::uint8_t>& ABytes) {
  TFrame frame;
  frame._Type = AType;
  frame.Size = static_cast<std::uint16_t>(ABytes.size());
  frame.Bytes = ABytes;
  return frame;
}

// Hands every frame of the input to ADispatcher as its connection would.
template <class TCheck>
void Feed(TMessageDispatcher& ADispatcher, const std::uint8_t* AData, std::size_t ASize, const TCheck& ACheck) {
  std::size_t at = 0;
  while (at + 3 <= ASize) {
    const std::uint16_t type = AData[at];
    const std::size_t length = AData[at + 1] | (AData[at + 2] << 8);
    at += 3;
    const std::size_t take = std::min(length, ASize - at);
    if (take > MaxPayloadSize) return;
    std::vector<std::uint8_t> bytes(FrameHeaderSize + take);
    bytes[0] = static_cast<std::uint8_t>(type);
    bytes[2] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    std::copy(AData + at, AData + at + take, bytes.begin() + FrameHeaderSize);
    at += take;
    try {
      ADispatcher.Dispatch(MakeFrame(type, bytes));
    } catch (const Exception&) {
      // The connection drops the frame and goes on.
    }
    ACheck();
  }
}

void PumpMainThread() {
  while (true) {
    try {
      if (!TThread::CheckSynchronize(0)) return;
    } catch (const Exception&) {
    }
  }
}

void FuzzHost(bool AAdmitted, const std::uint8_t* AData, std::size_t ASize) {
  const TOwnedLobby<TLobbyIPHost> owned = NewLobby<TLobbyIPHost>(nullptr, nullptr, 0);
  TLobbyIPHost& host = *owned;
  host.InitClientInfo();
  const std::string names[] = {"Host"};
  host.InitPlayerList(names, {});
  host.ResizeChat();
  host.SetEventIdGenerator(1000);
  TNullConnection connection;
  auto data = std::make_shared<TLobbyIPHost::TClientData>(host, "127.0.0.1:40000", connection);
  connection.SetDispatcher(data);
  if (AAdmitted) {
    const std::vector<std::uint8_t> hello = TLobbyConnected{"Peer", 0}.Encode();
    std::vector<std::uint8_t> bytes(FrameHeaderSize + hello.size());
    bytes[2] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    std::copy(hello.begin(), hello.end(), bytes.begin() + FrameHeaderSize);
    data->Dispatch(MakeFrame(LOBBY_Connected, bytes));
    Check(data->PlayerIndex() == 1);
  }
  Feed(*data, AData, ASize, [&] {
    Check(host.PlayersCount() >= 1 && host.PlayersCount() <= 8);
    Check(host.Arbiter().OpenCount() <= MaxOpenDisputes);
    for (std::int32_t i = 0; i < host.PlayersCount(); ++i)
      Check(host.PlayerFraction(i) >= -2 && host.PlayerFraction(i) < TNetworkLobby::FractionsLimit());
  });
  connection.Clear();
}

void FuzzClient(const std::uint8_t* AData, std::size_t ASize) {
  {
    const TOwnedLobby<TFuzzClient> owned = NewLobby<TFuzzClient>();
    TFuzzClient& client = *owned;
    // As the client opens: its own player alone (the connection is not made here).
    const std::string names[] = {"Local"};
    client.InitPlayerList(names, {});
    client.InitClientInfo();
    TLobbyInfo info;
    info.YourId = 42;
    info.SHA1 = TNetworkLobby::GetScenarioHash();
    info.SetProgramVersion();
    info.Campaign = "test";
    info.Scenario = "alpha";
    std::vector<std::uint8_t> bytes(FrameHeaderSize);
    const std::vector<std::uint8_t> payload = info.Encode();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes[2] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    client.ConnectorDispatcher()->Dispatch(MakeFrame(LOBBY_Info, bytes));
    Check(client.LobbyInitialized());
    Feed(*client.ConnectorDispatcher(), AData, ASize, [&] {
      Check(client.PlayersCount() >= 1 && client.PlayersCount() <= 8);
      Check(client.ID() == 42);
      Check(client.FindIndex(42) >= 0);
    });
  }
  PumpMainThread();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 1 || ASize > 256 * 1024) return 0;
  World();
  if (AData[0] & 1)
    FuzzClient(AData + 1, ASize - 1);
  else
    FuzzHost((AData[0] & 2) != 0, AData + 1, ASize - 1);
  PumpMainThread();
  return 0;
}
