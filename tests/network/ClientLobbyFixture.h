#pragma once
// A client lobby against a scripted host (FHost) over loopback, on a copy of the bundled
// scenario; the test plays the host's side frame by frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "network/LobbyIPClient.h"
#include "tests/network/NetLobbyFixture.h"

class ClientLobbyFixture : public NetLobbyFixture {
protected:
  void SetUp() override {
    NetLobbyFixture::SetUp();
    SetSetting("Stats", "Nickname-Player-1", "Local");
  }

  // The client lobby MakeClient opens, connecting to AHost.
  virtual TLobbyIPClient* NewClient(std::unique_ptr<TConnectionList> AHost) {
    return new TLobbyIPClient(nullptr, nullptr, std::move(AHost));
  }
  // A client lobby connecting to FHost; returns once the host has its introduction.
  TLobbyIPClient& MakeClient() {
    // Choosing a scenario reloads the settings.
    SetSetting("Stats", "Nickname-Player-1", "Local");
    FHost = std::make_unique<TFakePeer>();
    FHost->Listen();
    auto list = std::make_unique<TConnectionList>();
    TAddressInfo address;
    address.AddressType = TAddressInfo::TAddressType::atIPv4_VPN;
    address.Addr = Loopback4(FHost->ListenPort());
    list->AddNetworkInterface(address);
    TLobbyIPClient* client = NewClient(std::move(list));
    client->SetClock(FClock);
    TGameEngine::SetLobby(TLobbyPtr(client));
    client->SetOnInitLobby([this](TLobbyBase*) { ++FInits; });
    client->SetOnClosingLobby([this](TLobbyBase*) { ++FClosings; });
    client->BeginLobbyInit(nullptr);
    EXPECT_TRUE(FHost->Accept());
    const auto hello = FHost->Next();
    EXPECT_TRUE(hello && hello->Type == LOBBY_Connected);
    if (hello) {
      EXPECT_EQ(TLobbyConnected::Read(hello->Payload).Name, "Local");
    }
    return *client;
  }
  TLobbyIPClient& Client() { return static_cast<TLobbyIPClient&>(RunningLobby()); }

  TLobbyInfo GoodInfo() {
    TLobbyInfo info;
    info.YourId = 42;
    info.SHA1 = TNetworkLobby::GetScenarioHash();
    info.SetProgramVersion();
    info.IsNewGame = true;
    info.Campaign = FCampaign;
    info.Scenario = FScenarioName;
    return info;
  }
  // Sends a ping and waits for the answer: everything sent before has been handled. The main
  // thread's calls are served meanwhile: a frame's handling may wait for one (the beginning of a
  // game shows the loading screen there).
  void Sync() {
    FHost->Send(LOBBY_Ping);
    ASSERT_TRUE(NetPumpUntil([this] { return FHost->WaitFor(LOBBY_Pong, 10).has_value(); }));
  }
  // The client has taken GoodInfo and opened its lobby.
  void Introduce() {
    FHost->SendRecord(LOBBY_Info, GoodInfo());
    ASSERT_TRUE(NetPumpUntil([this] { return FInits.load() == 1; }));
  }
  // TwoPlayers with the host playing fraction 0 and this client fraction 1.
  TLobbyPlayersChanged TwoPlaying() {
    TLobbyPlayersChanged players = TwoPlayers();
    players.Data[0].Fraction = 0;
    players.Data[1].Fraction = 1;
    return players;
  }
  TLobbyPlayersChanged TwoPlayers() {
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 3;
    players.Data = {{0, 1, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {42, -1, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Remote name"}};
    return players;
  }

  // A game state as a host sends it, made from a local game of ASlots slots (fractions
  // AFractions), changed by AChange under the write lock; AHistory gets the number of events it
  // carries, ACurrent the fraction with the turn; ARun is the host's run state after it, its
  // count of identifiers beyond the game's last one; AApply runs after AChange without a lock, to
  // apply events through the local lobby. The local lobby is gone again afterwards.
  std::vector<std::uint8_t> HostState(const std::vector<std::int32_t>& AFractions, std::int32_t* AHistory = nullptr,
                                      std::int32_t* ACurrent = nullptr,
                                      const std::function<void(TGameData&)>& AChange = nullptr,
                                      const TRunState& ARun = {},
                                      const std::function<void(TLobbyBase&)>& AApply = nullptr);
  // The Drifters' start of a turn in ALobby's game and, AEnded, its end: events of the plain
  // classes, whose end decides nobody's next turn (for HostState's AApply).
  static void ApplyTurn(TLobbyBase& ALobby, bool AEnded);
  // A client whose game APlayers and AState (from HostState) have loaded.
  TLobbyIPClient& LoadedClient(const TLobbyPlayersChanged& APlayers, const std::vector<std::uint8_t>& AState,
                               std::int32_t ACurrent);
  // The frame of a game event T (made by the factory's way, then AFill) stamped with the
  // client's seed and its next identifier, as the host would send it.
  template <class T>
  std::vector<std::uint8_t> NextEventPayload(const std::function<void(T&)>& AFill = nullptr) {
    TLobbyReadLock lock(Client());
    TStamped<T> event;
    event.Create();
    if (AFill) AFill(event);
    event.Stamp(Client().RandomSeed(), Client().EventIdGenerator() + 1, event.EventStep());
    return WriteGameEventPayload(event);
  }

  std::unique_ptr<TFakePeer> FHost;
  std::atomic<int> FInits{0};
  std::atomic<int> FClosings{0};
};
