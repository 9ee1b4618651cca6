// The ways out of a host's lobby for a client, over loopback against a host that does what the
// real one does on each: the player leaves (and the host answers with a removal or its own
// leave), the host removes or bans him, refuses his join, leaves as the game begins, is lost or
// resets the connection, or is never reached. Like the
// lobby screen, the test lets go of the lobby when the lobby says it closes. Each way must close
// the lobby once, never inside itself, and tell the player one reason (none when he left).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "network/LobbyMessages.h"
#include "tests/network/ClientLobbyFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// A client that counts the questions to connect again instead of connecting.
class TAskingClient final : public TLobbyIPClient {
public:
  TAskingClient(std::unique_ptr<TConnectionList> AHost, std::atomic<int>& AAsked)
      : TLobbyIPClient(nullptr, nullptr, std::move(AHost)), FAsked(AAsked) {}
  void UIReconnect() override { ++FAsked; }

private:
  std::atomic<int>& FAsked;
};

class ClientLobbyCloseTest : public ClientLobbyFixture {
protected:
  TLobbyIPClient* NewClient(std::unique_ptr<TConnectionList> AHost) override {
    return new TAskingClient(std::move(AHost), FAsked);
  }
  // The lobby screen's part: told that the lobby closes, it lets go of it.
  void LetGoOnClosing(TLobbyBase& ALobby) {
    ALobby.SetOnClosingLobby([this](TLobbyBase* ASender) {
      ++FClosings;
      ASender->SetOnClosingLobby(nullptr);
      if (TGameEngine::Lobby() == ASender) TGameEngine::SetLobby(nullptr);
    });
  }
  // Keeps the client's task thread busy until its connection has ended, as a reconnection or a
  // beginning game keeps it: a close waits for it, serving the main thread's calls meanwhile,
  // and so meets all that the end of the connection handed the main thread.
  void BusyUntilTheConnectionEnds(TLobbyIPClient& AClient) {
    auto started = std::make_shared<std::atomic<bool>>(false);
    AClient.QueueTask([&AClient, started] {
      *started = true;
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (std::chrono::steady_clock::now() < deadline) {
        TClientThread* thread = AClient.ClientThread();
        if (!thread || thread->Finished()) return;
        std::this_thread::sleep_for(1ms);
      }
    });
    // Running before the way out begins: a close drops a task still queued without waiting.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!*started && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }

  std::atomic<int> FAsked{0};
};

TEST_F(ClientLobbyCloseTest, EveryWayOutOfTheLobbyClosesItOnceAndTellsOneReason) {
  const std::string refusal = GameText("[Window_ErrorMsg].Multiplayer_RejoinFailed");
  struct TWay {
    const char* Name;
    bool Admitted;  // the host lets him in before the way out
    std::function<void()> Act;
    std::string Told;  // the one text shown; empty: none
  };
  const std::vector<TWay> ways = {
      // The host frees the slot of a player who says he leaves, which ends the connection
      // while the player's close still runs.
      {"the player leaves", true,
       [this] {
         std::thread host([this] {
           if (FHost->WaitFor(LOBBY_Leave)) FHost->Close();
         });
         Client().Close();
         host.join();
       },
       ""},
      // The host answers the farewell with a removal, or with its own leave, which the player's
      // close reads while it waits for the lobby's task: the removal asks for a close once more,
      // and the close runs once; he left himself, so he is told nothing either way.
      {"the host answers his leave with a removal", true,
       [this] {
         std::thread host([this] {
           if (!FHost->WaitFor(LOBBY_Leave)) return;
           FHost->SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{42, true, false});
           FHost->Close();
         });
         Client().Close();
         host.join();
       },
       ""},
      {"the host answers his leave with its own", true,
       [this] {
         std::thread host([this] {
           if (!FHost->WaitFor(LOBBY_Leave)) return;
           FHost->Send(LOBBY_Leave);
           FHost->Close();
         });
         Client().Close();
         host.join();
       },
       ""},
      {"the host removes him", true,
       [this] {
         FHost->SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{42, true, false});
         FHost->Close();
       },
       GameText("[Window_ErrorMsg].Multiplayer_YouRemoved")},
      {"the host bans him", true,
       [this] {
         FHost->Send(LOBBY_Banned);
         FHost->Close();
       },
       GameText("[Window_ErrorMsg].Multiplayer_YouBan")},
      {"the host refuses his join", false,
       [this, &refusal] {
         FHost->SendRecord(LOBBY_Error, TLobbyRawData{refusal});
         FHost->Close();
       },
       refusal},
      {"the host leaves as the game begins", true,
       [this] {
         FHost->SendRecord(LOBBY_PlayersChanged, TwoPlaying());
         FHost->Send(LOBBY_GameBegin);
         ASSERT_TRUE(NetPumpUntil([] { return TGameEngine::GameLoading(); }));
         FHost->Send(LOBBY_Leave);
         FHost->Close();
       },
       GameText("[Window_ErrorMsg].Multiplayer_ServerLeave")},
      {"the host is lost", true, [this] { FHost->Close(); },
       GameText("[Other].Exception_20")},
      // A system's error number is no reason a player can read.
      {"the host resets the connection", true, [this] { FHost->Reset(); },
       GameText("[Other].Exception_20")},
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    FInits = 0;
    FClosings = 0;
    TLobbyIPClient& client = MakeClient();
    LetGoOnClosing(client);
    if (way.Admitted) Introduce();
    BusyUntilTheConnectionEnds(client);
    {
      TFreezeWatchdog watchdog(60s, way.Name);
      way.Act();
      ASSERT_TRUE(NetPumpUntil([] { return TGameEngine::Lobby() == nullptr; }));
      PumpAll();
    }
    EXPECT_EQ(FClosings.load(), 1);
    EXPECT_FALSE(TGameEngine::GameLoading());
    EXPECT_EQ(TakeErrors(), way.Told.empty() ? std::vector<std::string>{} : std::vector<std::string>{way.Told});
    EXPECT_TRUE(TakeRaised().empty());
    TGameEngine::SetCampaign(FCampaign, FScenarioName);
  }
}

// The farewell goes out on the connection's own thread, which then ends the connection: the
// close holds the main thread for no answer of the host, which reads the farewell afterwards.
TEST_F(ClientLobbyCloseTest, TheFarewellReachesTheHostWithoutHoldingTheClose) {
  TLobbyIPClient& client = MakeClient();
  LetGoOnClosing(client);
  Introduce();
  const auto closing = std::chrono::steady_clock::now();
  client.Close();
  const auto held = std::chrono::steady_clock::now() - closing;
  EXPECT_LT(held, FarewellLinger) << "the close waited "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(held).count() << " ms";
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_TRUE(FHost->WaitFor(LOBBY_Leave).has_value()) << "the host is told";
  EXPECT_TRUE(FHost->WaitClosed());
  EXPECT_EQ(FClosings.load(), 1);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  // The end of the connection the farewell asked for is no error.
  EXPECT_EQ(LogCount("OnError"), 0u) << LogText();
}

TEST_F(ClientLobbyCloseTest, AHostNobodyReachesIsToldOnce) {
  FClosings = 0;
  auto list = std::make_unique<TConnectionList>();
  TAddressInfo address;
  address.AddressType = TAddressInfo::TAddressType::atIPv4_VPN;
  address.Addr = Loopback4(FreeLoopbackPort());
  list->AddNetworkInterface(address);
  TLobbyIPClient* client = NewClient(std::move(list));
  TGameEngine::SetLobby(TLobbyPtr(client));
  LetGoOnClosing(*client);
  client->BeginLobbyInit(nullptr);
  {
    TFreezeWatchdog watchdog(60s, "a host nobody reaches");
    ASSERT_TRUE(NetPumpUntil([] { return TGameEngine::Lobby() == nullptr; }));
    PumpAll();
  }
  EXPECT_EQ(FClosings.load(), 1);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{GameText("[Window_ErrorMsg].Multiplayer_ServerUnavailable")});
}

TEST_F(ClientLobbyCloseTest, AConnectionThatBreaksInTheGameOnlyAsksToConnectAgain) {
  std::int32_t current = -1;
  const std::vector<std::uint8_t> state = HostState({0, 1}, nullptr, &current);
  LoadedClient(TwoPlaying(), state, current);
  FHost->Reset();
  ASSERT_TRUE(NetPumpUntil([this] { return FAsked.load() > 0; }));
  PumpAll();
  EXPECT_EQ(FAsked.load(), 1);
  // The question says the connection is lost; no box with a system's error number before it.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

}  // namespace
