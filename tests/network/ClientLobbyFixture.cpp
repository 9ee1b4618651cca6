/*
 * Makes the game states a scripted host sends and brings a client into a game loaded from one.
 * HostState plays a local game through the engine's one lobby, packs it and lets that lobby go, so
 * it has to run before the client is opened. LoadedClient then sends the player list, the
 * beginning and the state, in that order, and returns once the client's game has the expected
 * fraction at turn.
 */
#include "tests/network/ClientLobbyFixture.h"

#include "SharedGame/FractionData.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "network/LobbyIPHost.h"

std::vector<std::uint8_t> ClientLobbyFixture::HostState(const std::vector<std::int32_t>& AFractions, std::int32_t* AHistory,
                                                        std::int32_t* ACurrent,
                                                        const std::function<void(TGameData&)>& AChange,
                                                        const TRunState& ARun,
                                                        const std::function<void(TLobbyBase&)>& AApply) {
  std::vector<std::uint8_t> save;
  {
    MakeLobby(static_cast<std::int32_t>(AFractions.size()), AFractions);
    BeginNewGame();
    if (AChange) {
      // Ends with this block, so AApply below runs without the lock.
      TLobbyWriteLock lock(Lobby(), "test");
      AChange(Game());
    }
    if (AApply) AApply(Lobby());
    // Held to the end of the block: the fraction, the packed bytes and the event count all
    // describe one state.
    TLobbyReadLock lock(Lobby());
    if (ACurrent) *ACurrent = Game().CurrentFraction();
    TRunState run = ARun;
    // The caller gives a distance, not an identifier: 2 on a game whose last event is 10 packs 12.
    run.EventIdGenerator += History().LastEventId();
    save = PackRunningGame(12345, run);
    if (AHistory) *AHistory = History().GetCount();
  }
  TGameEngine::SetLobby(nullptr);
  TGameEngine::SetCampaign(FCampaign, FScenarioName);
  return save;
}

void ClientLobbyFixture::ApplyTurn(TLobbyBase& ALobby, bool AEnded) {
  TFractionData* drifters = nullptr;
  {
    TLobbyReadLock lock(ALobby);
    // Only the lookup needs the lock; it is released before the events are applied.
    drifters = TGameEngine::RunningGame().GetFractionData(kDrifters);
  }
  auto start = std::make_unique<TFractionStartDayBase>();
  start->Create();
  start->SetFraction(drifters);
  ASSERT_TRUE(ALobby.AddAndProcessEvent(std::move(start), true));
  if (!AEnded) return;
  auto end = std::make_unique<TFractionEndRoundEventBase>();
  end->Create();
  end->SetEventCreator(drifters);
  ASSERT_TRUE(ALobby.AddAndProcessEvent(std::move(end), true));
}

TLobbyIPClient& ClientLobbyFixture::LoadedClient(const TLobbyPlayersChanged& APlayers, const std::vector<std::uint8_t>& AState,
                                                 std::int32_t ACurrent) {
  TLobbyIPClient& client = MakeClient();
  Introduce();
  FHost->SendRecord(LOBBY_PlayersChanged, APlayers);
  FHost->Send(LOBBY_GameBegin);
  FHost->Send(LOBBY_SaveData, AState);
  // The end of loading alone is not enough: the game must also have started and have ACurrent at
  // turn, read under the lock.
  EXPECT_TRUE(NetPumpUntil([&] {
    if (TGameEngine::GameLoading() || !client.IsGameStarted()) return false;
    TLobbyReadLock lock(client);
    return TGameEngine::Game() && Game().CurrentFraction() == ACurrent;
  })) << "the client's game did not load";
  NetSettle();
  return client;
}

