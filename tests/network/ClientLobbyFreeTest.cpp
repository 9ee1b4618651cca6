// A client lobby freed while one of its threads is inside a virtual call into it: the lobby's
// threads end before any part of it is taken apart, its most derived class's first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "network/LobbyMessages.h"
#include "tests/network/ClientLobbyFixture.h"

namespace {

using namespace std::chrono_literals;

// The lobby thread that the test holds inside an override.
enum class THeldThread : std::uint8_t { htTask, htEvents, htNetwork };

// What the held call and the lobby's destructor saw; outlives the lobby.
struct THeldCall {
  std::atomic<bool> Inside{false};  // the thread is inside the override
  std::atomic<bool> Left{false};    // it has left it
  std::optional<bool> LeftBeforeDestructor;  // main thread: as the most derived destructor began
};

// A client whose override on one thread holds that thread until the lobby closes.
class THoldingClient final : public TLobbyIPClient {
public:
  THoldingClient(std::unique_ptr<TConnectionList> AHost, THeldThread AThread, THeldCall& ACall)
      : TLobbyIPClient(nullptr, nullptr, std::move(AHost)), FThread(AThread), FCall(ACall) {}

  // Task thread, queued by UIReconnect; the reconnection itself is not the test's.
  void Reconnect() override {
    if (FThread == THeldThread::htTask) Hold();
  }
  void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) override {
    if (FThread == THeldThread::htEvents) Hold();
    TLobbyIPClient::InternalAddAndProcessEvent(std::move(AEvent), AOnClose);
  }
  bool ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) override {
    if (FThread == THeldThread::htNetwork) Hold();
    return TLobbyIPClient::ProcessNetworkEvent(AEvent);
  }

protected:
  ~THoldingClient() override { FCall.LeftBeforeDestructor = FCall.Left.load(); }

private:
  void Hold() {
    // Kept here: had this part of the lobby gone meanwhile, its members would be gone with it.
    THeldCall& call = FCall;
    call.Inside = true;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!Closing() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    call.Left = true;
  }

  const THeldThread FThread;
  THeldCall& FCall;
};

class ClientLobbyFreeTest : public ClientLobbyFixture {
protected:
  TLobbyIPClient* NewClient(std::unique_ptr<TConnectionList> AHost) override {
    return new THoldingClient(std::move(AHost), FThread, FCall);
  }
  // The host's game of Wardens (its player, who has the turn) and Drifters (this client).
  void LoadGame() {
    std::int32_t current = -1;
    const std::vector<std::uint8_t> state = HostState({kWardens, kDrifters}, nullptr, &current);
    ASSERT_EQ(current, kWardens);
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 2;
    players.Data = {{0, kWardens, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {42, kDrifters, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Local"}};
    LoadedClient(players, state, kWardens);
  }

  THeldThread FThread = THeldThread::htTask;
  THeldCall FCall;
};

// The holder frees the lobby as a screen does, while the thread is inside the override: with
// the threads stopped only in the destructors, the most derived class went first under it.
TEST_F(ClientLobbyFreeTest, ALobbyThreadInsideAnOverrideHasLeftItBeforeTheLobbyIsTakenApart) {
  const struct {
    const char* Name;
    THeldThread Thread;
  } cases[] = {
      {"the task thread, reconnecting", THeldThread::htTask},
      {"the event thread, applying a debug line", THeldThread::htEvents},
      {"the network event thread, taking the host's event", THeldThread::htNetwork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FThread = c.Thread;
    FCall.Inside = false;
    FCall.Left = false;
    FCall.LeftBeforeDestructor.reset();
    FInits = 0;
    LoadGame();
    switch (c.Thread) {
      case THeldThread::htTask: Client().UIReconnect(); break;
      case THeldThread::htEvents:
        // As a refused action's debug line is queued: from a lobby thread, without waiting.
        Client().QueueTask([this] {
          Client().AddAndProcessEvent(std::make_unique<TDebugEvent>(kDrifters, "held", 0xFFFFFF), false);
        });
        break;
      case THeldThread::htNetwork: FHost->Send(LOBBY_GameEvent, NextEventPayload<TFractionEndRoundEventBase>()); break;
    }
    ASSERT_TRUE(NetPumpUntil([this] { return FCall.Inside.load(); })) << "the thread never reached the override";
    TGameEngine::SetLobby(nullptr);
    ASSERT_TRUE(FCall.LeftBeforeDestructor.has_value()) << "the lobby was not taken apart";
    EXPECT_TRUE(*FCall.LeftBeforeDestructor) << "the thread was still inside the override";
    EXPECT_TRUE(FCall.Left.load());
  }
}

}  // namespace
