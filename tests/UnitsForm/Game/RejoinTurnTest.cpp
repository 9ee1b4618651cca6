// The player's turn that starts around a rejoin's reload. The reload closes every screen over the
// world that reads the game it replaced, one a pass while a nested loop runs (the in-game menu's),
// and the host's next events may start the player's turn meanwhile: that turn's start window must
// stay for him to close, whatever order the close and the start come in. The client's program
// plays a scripted host's network game of vurnbasin on the fake platform.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsForm/Options/InGameMenu.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EventWindow.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "services/Global.h"
#include "tests/UnitsForm/ScriptedHostFixture.h"

namespace RejoinTurnTest {

class RejoinTurnTest : public TScriptedHostTest {
protected:
  ~RejoinTurnTest() override {
    // The world screen's own handler again.
    TGlobal::SetPlayerActivation([] {
      if (Form_World) Form_World->PlayerActivation();
    });
  }

  // The player's activations go through AOnActivation first, then to the world screen.
  static void WatchActivations(std::function<void()> AOnActivation) {
    TGlobal::SetPlayerActivation([AOnActivation = std::move(AOnActivation)] {
      AOnActivation();
      if (Form_World) Form_World->PlayerActivation();
    });
  }
  // The replay's windows of the player's turn are closed as they come, as a player reads them.
  void CloseTheNews() {
    EveryPass([] {
      if (!fMain || !fMain->CurrentDialogIs(Window_Event)) return false;
      Window_Event->BTN_NextClick(nullptr);
      return true;
    });
  }
  // Nothing more runs: no close under way, no wait, no replay, nothing queued.
  static bool Settled() {
    return TThread::QueuedCount() == 0 && !fMain->IsAwaiting() && !fMain->DialogOpened(Window_Options) &&
           !fMain->DialogOpened(Window_Dlg) && !fMain->CurrentDialogIs(Window_Event) &&
           !TGameEngine::Events()->UseAutoPlay();
  }
  static std::string Top() {
    const TControl* top = fMain->LastDialog();
    return top ? top->Name() : "none";
  }
  static std::string ReconnectQuestion() {
    return Trim(GetTextFromFile("[Other].Exception_20") + "\r" + GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1"));
  }
};

// As the two-program pilot met it now and then under load: the link breaks while the player stands
// at the question to leave, over the in-game menu, in the host's turn; he connects again, and the
// host sends its game with the end of its turn and the start of his right behind. Everything the
// host sent is read and applied before the main thread serves any of it, so the reload's close of
// the old screens begins with the menu's loop still running and the player's activation queued
// right after it.
TEST_F(RejoinTurnTest, ATurnThatStartsWhileTheReloadClosesTheInGameMenuOpensWithItsStartWindow) {
  FHost.Listen();
  const std::vector<std::uint8_t> game = HostsNewGame();
  ASSERT_NO_FATAL_FAILURE(Join(game));
  TLobbyBase& lobby = *TGameEngine::Lobby();
  ASSERT_NE(dynamic_cast<TLobbyIPClientInterface*>(&lobby), nullptr);
  // The host's end of its first turn and the player's start of day, stamped as the host numbers
  // them after the game it sends again.
  const std::int64_t endId = lobby.EventIdGenerator() + 1;
  const std::vector<std::uint8_t> endTurn = HostsEvent<TFractionEndRoundEventBase>(endId, [](TFractionEndRoundEventBase&) {});
  const std::vector<std::uint8_t> startDay = HostsEvent<TFractionStartDayBase>(
      endId + 1, [](TFractionStartDayBase& AStart) { AStart.SetFraction(FractionAt(kClientFraction)); });
  const TLobbyInfo info = BundledNewGameInfo(kClientId, "jorv", "vurnbasin");
  const std::string leave = Trim(GetTextFromFile("[Window_Dlg].Text1"));
  const std::string reconnect = ReconnectQuestion();

  enum class TStage { Menu, Leave, Cut, Connect, Hold, Play };
  TStage stage = TStage::Menu;
  bool held = false, menuAtActivation = false, activated = false;
  std::thread host;
  struct TJoin {
    std::thread& Host;
    ~TJoin() {
      if (Host.joinable()) Host.join();
    }
  } joinHost{host};
  WatchActivations([&] {
    if (!std::exchange(activated, true)) menuAtActivation = fMain->DialogOpened(Window_Options);
  });
  RunClock();
  CloseTheNews();
  EveryPass([&] {
    const bool question = fMain->CurrentDialogIs(Window_Dlg);
    switch (stage) {
      case TStage::Menu:
        if (!fMain->CurrentDialogIs(Form_World) || fMain->IsAwaiting()) return false;
        PostClick(*Form_World->MBTN_Options);
        stage = TStage::Leave;
        return true;
      case TStage::Leave:
        if (!fMain->CurrentDialogIs(Window_Options)) return false;
        PostClick(*Window_Options->BTN_LeaveSession);
        stage = TStage::Cut;
        return true;
      case TStage::Cut:
        if (!question || Window_Dlg->L_Text->Caption() != leave) return false;
        FHost.Reset();
        host = std::thread([&] {
          if (!FHost.Accept() || !FHost.WaitFor(LOBBY_Connected)) return;
          FHost.SendRecord(LOBBY_Info, info);
          FHost.Send(LOBBY_SaveData, game);
          FHost.Send(LOBBY_GameEvent, endTurn);
          FHost.Send(LOBBY_GameEvent, startDay);
        });
        stage = TStage::Connect;
        return true;
      case TStage::Connect:
        if (!question || Window_Dlg->L_Text->Caption() != reconnect) return false;
        PostClick(*Window_Dlg->BTN_Next);
        stage = TStage::Hold;
        return true;
      case TStage::Hold: {
        if (question) return false;
        // The main thread serves nothing until the host's game and the player's start of day are
        // in: the reconnection and the reload need nothing of it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (TGameEngine::Events()->LastEventId() < endId + 1 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        held = TGameEngine::Events()->LastEventId() >= endId + 1;
        stage = TStage::Play;
        return true;
      }
      case TStage::Play:
        return false;
    }
    return false;
  });
  ASSERT_TRUE(PumpUntil([&] { return stage == TStage::Play && Settled() && !lobby.IsReadOnly(); }))
      << "top " << Top() << ", held " << held;
  Pump(3);
  ASSERT_TRUE(held) << "the host's game and the player's start of day never came";
  EXPECT_TRUE(menuAtActivation) << "the player's turn came once the in-game menu had gone: the order was not forced";
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_StartStep)) << "the player's turn began without its start window; top " << Top();
  EXPECT_EQ(TGameEngine::Lobby(), &lobby);
  EXPECT_FALSE(lobby.IsReadOnly()) << "the turn is the player's";
}

// The same close and the same start at the world screen's interface, in each order they may come
// in: the start before the close (its own close still under way, or done with its window up), in
// the pass the close begins, or once the close has ended. The player's turn has begun, and the
// rejoin's reload closes what stands over the world.
TEST_F(RejoinTurnTest, ThePlayersStartWindowOutlastsTheReloadsCloseOfTheOldScreensInEveryOrder) {
  FHost.Listen();
  ASSERT_NO_FATAL_FAILURE(Join(HostsNewGame()));
  RunClock();
  CloseTheNews();
  HostSends<TFractionEndRoundEventBase>([](TFractionEndRoundEventBase&) {});
  HostSends<TFractionStartDayBase>([](TFractionStartDayBase& AStart) { AStart.SetFraction(FractionAt(kClientFraction)); });
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Window_StartStep) && Settled(); }));
  TLobbyBase& lobby = *TGameEngine::Lobby();
  ASSERT_FALSE(lobby.IsReadOnly());

  enum class TComes { BeforeTheClose, WithTheClose, AfterTheClose };
  struct TOrder {
    const char* Name;
    int Screens;  // over the world: none, the in-game menu, the menu and its question to leave
    TComes Comes;
  };
  const TOrder orders[] = {
      {"the menu, the start right behind the close", 1, TComes::WithTheClose},
      {"the menu and its question, the start right behind the close", 2, TComes::WithTheClose},
      {"the menu and its question, the start's own close under way", 2, TComes::BeforeTheClose},
      {"the menu, the start once the close has ended", 1, TComes::AfterTheClose},
      {"nothing open, the start window up when the close begins", 0, TComes::BeforeTheClose},
  };
  for (const TOrder& order : orders) {
    SCOPED_TRACE(order.Name);
    // The player closes the start window of the last row, if it stood.
    if (fMain->CurrentDialogIs(Window_StartStep)) PostClick(*Window_StartStep->BTN_Next);
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_World) && Settled(); }));
    int closed = 0;
    bool activated = false;
    const auto activate = [&activated] {
      activated = true;
      TGlobal::PlayerActivation();
    };
    const auto act = [&, order] {
      // The row's screens stand over the world as the order begins.
      EXPECT_EQ(fMain->DialogOpened(Window_Options), order.Screens > 0);
      EXPECT_EQ(fMain->DialogOpened(Window_Dlg), order.Screens > 1);
      switch (order.Comes) {
        case TComes::BeforeTheClose:
          activate();
          TGlobal::CloseGameScreens([&closed] { ++closed; });
          break;
        case TComes::WithTheClose:
          TGlobal::CloseGameScreens([&closed] { ++closed; });
          activate();
          break;
        case TComes::AfterTheClose:
          TGlobal::CloseGameScreens([&] {
            ++closed;
            AtNextPass(activate);
          });
          break;
      }
    };
    if (order.Screens == 0) {
      act();
    } else {
      PostClick(*Form_World->MBTN_Options);
      if (order.Screens == 1)
        AfterNextPass(act);
      else
        AfterNextPass([&] {
          PostClick(*Window_Options->BTN_LeaveSession);
          AfterNextPass(act);
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return activated && closed > 0 && Settled(); })) << "top " << Top();
    Pump(3);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_StartStep)) << "top " << Top();
    ASSERT_FALSE(lobby.IsReadOnly());
  }
}

}  // namespace RejoinTurnTest
