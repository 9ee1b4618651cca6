#pragma once
// The client's program on the fake platform in a network game of a scripted host (FHost, over
// loopback TCP): the player joins from the multiplayer screen and takes the host's new game of
// vurnbasin, the host's fraction and the player's in two slots, at the host's first turn; the
// test then plays the host's side frame by frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Lobby/MultiPlayerType.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "network/LobbyIPHost.h"
#include "core/Streams.h"
#include "network/ConnectionList.h"
#include "network/LobbyMessages.h"
#include "tests/UnitsWindow/World/WorldFixture.h"
#include "tests/network/FakePeer.h"
#include "tests/network/StampedEvent.h"

class TScriptedHostTest : public TWorldTest {
protected:
  static constexpr std::int32_t kHostFraction = 0, kClientFraction = 1;  // vurnbasin's wardens and drifters
  static constexpr std::int64_t kClientId = 42;

  // The game stops while the host still listens: its end would be a lost host.
  ~TScriptedHostTest() override {
    if (TGameEngine::Lobby()) StopGame();
  }

  // The game a host sends a joining player: a new game begun here as the host begins its own
  // and taken at the host's first turn, the host's fraction with 10 commands; the local game is
  // left again.
  std::vector<std::uint8_t> HostsNewGame() {
    TLocalGameLobby& lobby = BeginGame("vurnbasin", {kHostFraction, kClientFraction});
    // The options the game was begun with, which the host tells a joining player.
    FSettings.EnableStoryEvents = lobby.EnableStoryEvents();
    FSettings.EnableRandomEvents = lobby.EnableRandomEvents();
    std::vector<std::uint8_t> state;
    {
      TLobbyWriteLock lock(lobby, "test");
      TGameData& game = *TGameEngine::Game();
      EXPECT_EQ(game.GetFractionData(kHostFraction)->Identificator(), "wardens");
      EXPECT_EQ(game.GetFractionData(kClientFraction)->Identificator(), "drifters");
      game.GetFractionData(kHostFraction)->SetResources(TFractionResources::frCommands, 10);
      state = PackRunningGame(12345, {TGameEngine::Events()->LastEventId(), {}, {}});
    }
    StopGame();
    return state;
  }

  // The client joins FHost from the multiplayer screen and takes AState.
  void Join(const std::vector<std::uint8_t>& AState) {
    PostClick(*Form_MainMenu->BTN_MultiPlay);
    ASSERT_TRUE(PumpUntil([] {
      return fMain->CurrentDialogIs(Form_MultiPlayerType) && Form_MultiPlayerType->BTN_LocalHost->Enabled();
    }));
    auto list = std::make_unique<TConnectionList>();
    TAddressInfo address;
    ASSERT_TRUE(ParseHostAddress("127.0.0.1:" + std::to_string(FHost.ListenPort()), address));
    list->AddNetworkInterface(address);
    Form_MultiPlayerType->ConnectTo(std::move(list));
    ASSERT_TRUE(FHost.Accept());
    ASSERT_TRUE(FHost.WaitFor(LOBBY_Connected).has_value());
    FHost.SendRecord(LOBBY_Info, BundledNewGameInfo(kClientId, "jorv", "vurnbasin"));
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
    FHost.SendRecord(LOBBY_PlayersChanged, Players());
    FHost.SendRecord(LOBBY_ChangeSettings, FSettings);
    FHost.Send(LOBBY_GameBegin);
    FHost.Send(LOBBY_SaveData, AState);
    ASSERT_TRUE(PumpUntil([] {
      TLobbyBase* lobby = TGameEngine::Lobby();
      return lobby && lobby->IsGameStarted() && !TGameEngine::GameLoading() && fMain->GameFrame() == Form_World &&
             Form_World->MapReady();
    }));
  }

  // The host and the client, both online.
  static TLobbyPlayersChanged Players() {
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 2;
    players.Data = {{0, kHostFraction, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {kClientId, kClientFraction, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Client"}};
    return players;
  }

  // An event of class T of the host's game, made by AFill, stamped with the identifier AId, as
  // the host sends it.
  template <class T, class TFill>
  static std::vector<std::uint8_t> HostsEvent(std::int64_t AId, TFill AFill) {
    TLobbyBase& lobby = *TGameEngine::Lobby();
    TLobbyReadLock lock(lobby);
    TStamped<T> event;
    event.Create();
    AFill(event);
    event.Stamp(lobby.RandomSeed(), AId, event.EventStep());
    return WriteGameEventPayload(event);
  }

  // The host sends an event of class T of its game, made by AFill, stamped as the client's next.
  template <class T, class TFill>
  void HostSends(TFill AFill) {
    TLobbyBase& lobby = *TGameEngine::Lobby();
    const std::int64_t id = lobby.EventIdGenerator() + 1;
    FHost.Send(LOBBY_GameEvent, HostsEvent<T>(id, AFill));
    ASSERT_TRUE(PumpUntil([&] { return lobby.EventIdGenerator() >= id; }));
  }

  static TFractionData* FractionAt(std::int32_t AIndex) { return TGameEngine::Game()->GetFractionData(AIndex); }

  TFakePeer FHost;
  TLobbySettings FSettings;
};
