// The turn flow on the world screen with real games of the bundled data: the countdown on the
// fake clock with its hold, the food and main-base questions, the end of the turn with its
// autosave and the prompt of whose turn it is, and a hot seat that never loses a turn.
#include <gtest/gtest.h>

#include <filesystem>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "platform/Timers.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace fs = std::filesystem;

namespace WorldTurnsTest {

class WorldTurnsTest : public TWorldTest {
protected:
  // The last events of the history by class.
  static std::string History() {
    std::string text;
    TGameHistoryLog* history = TGameEngine::Events();
    for (std::int32_t i = std::max(0, history->GetCount() - 12); i < history->GetCount(); ++i)
      text += std::string("\n  ") + history->GetEvent(i)->GetClass().ClassName() + " " + history->GetEvent(i)->GetLogMessage();
    return text;
  }
  // What stands in the way of a turn, for failure messages.
  static std::string Situation() {
    TLobbyBase* lobby = TGameEngine::Lobby();
    if (!lobby) return "no lobby";
    const TControl* top = fMain->LastDialog();
    return "current fraction " + std::to_string(TGameEngine::Game()->CurrentFraction()) + ", active " +
           std::to_string(lobby->GetActivePlayerFraction()) + ", read-only " + std::to_string(lobby->IsReadOnly()) +
           ", awaiting " + std::to_string(fMain->IsAwaiting()) + ", top " + (top ? top->Name() : "none") +
           ", step " + std::to_string(Form_World->MBTN_Step->Enabled()) + ", error box " +
           std::to_string(fMain->ErrorVisible()) + " " + fErrorMsg->L_Text->Caption() + History();
  }

  // Whether the autosave is on disk, once the one being written, if any, is done.
  bool Autosaved() {
    if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->AwaitSaves();
    return fs::exists(AutosavePath());
  }

  // The active fraction holds AFood and troops in its first zone.
  void StarveActive(std::int32_t AFood) {
    TLobbyBase& lobby = *TGameEngine::Lobby();
    TLobbyWriteLock lock(lobby, "test");
    TFractionData* active = lobby.GetActivePlayer();
    active->SetResources(TFractionResources::frFood, AFood);
    TRecruits troops{};
    troops[TTypeRecruit::trNovice] = 5;
    active->Zones()[0]->SetTroops(troops);
  }
};

TEST_F(WorldTurnsTest, TheCountdownTicksOnTheClockHoldsInTheOptionsAndEndsTheTurnAtZero) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  // Each start of a turn on the first day replays its news, which the player closes.
  EveryPass([] {
    if (!fMain->CurrentDialogIs(Window_Event)) return false;
    Window_Event->BTN_NextClick(nullptr);
    return true;
  });
  // No player timer: no countdown.
  lobby.SetPlayerTimer(0);
  Form_World->NewPlayerRound();
  EXPECT_FALSE(Form_World->tAutoSkipRound->Enabled());
  Advance(3000);
  EXPECT_EQ(Form_World->cglTimer->Caption(), "");
  EXPECT_FALSE(Form_World->Icon_Time->Visible());

  // One minute a turn.
  lobby.SetPlayerTimer(1);
  Form_World->NewPlayerRound();
  EXPECT_EQ(Form_World->TimeToSkip(), 60);
  EXPECT_TRUE(Form_World->tAutoSkipRound->Enabled());
  for (int i = 0; i < 59; ++i) Advance(1000);
  EXPECT_EQ(Form_World->cglTimer->Caption(), "0:00:01");
  EXPECT_TRUE(Form_World->Icon_Time->Visible());
  // While the options are open the last second holds.
  bool optionsOpen = true;
  Form_World->Hooks().OptionsOpen = [&] { return optionsOpen; };
  for (int i = 0; i < 3; ++i) Advance(1000);
  EXPECT_EQ(Form_World->TimeToSkip(), 1);
  EXPECT_EQ(Form_World->cglTimer->Caption(), "0:00:01");
  EXPECT_TRUE(Form_World->MBTN_Step->Enabled());
  EXPECT_FALSE(lobby.IsReadOnly());

  // Closed, the next tick ends the turn: the computer's turn is announced.
  optionsOpen = false;
  fs::remove(AutosavePath());
  Advance(1000);
  ASSERT_TRUE(PumpUntil([&] { return Form_World->HintActionPanel->Visible(); }));
  EXPECT_FALSE(Form_World->tAutoSkipRound->Enabled());
  EXPECT_EQ(Form_World->cglTimer->Caption(), "");
  EXPECT_FALSE(Form_World->MBTN_Step->Enabled());
  EXPECT_TRUE(lobby.IsReadOnly());
  EXPECT_NE(Form_World->L_HintAction->Caption().find("is taking its turn"), std::string::npos)
      << Form_World->L_HintAction->Caption();
  EXPECT_TRUE(Autosaved());
}

TEST_F(WorldTurnsTest, AFoodShortageAsksBeforeTheTurnEndsAndNoKeepsTheTurn) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  // Enough food: no question.
  StarveActive(1000);
  EXPECT_TRUE(Form_World->CheckFoodBeforeEndRound());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_World));

  // Five novices need five; four is short: the question comes, and No keeps the turn.
  StarveActive(4);
  std::string asked;
  AtNextPass([&] {
    asked = Window_Dlg->L_Text->Caption();
    Window_Dlg->BTN_BackClick(nullptr);
  });
  fs::remove(AutosavePath());
  Form_World->MBTN_StepClick();
  EXPECT_NE(asked.find("not enough food"), std::string::npos) << asked;
  EXPECT_FALSE(lobby.IsReadOnly());
  EXPECT_TRUE(Form_World->MBTN_Step->Enabled());
  EXPECT_FALSE(Autosaved());

  // Yes ends it.
  AtNextPass([&] { Window_Dlg->BTN_NextClick(nullptr); });
  Form_World->MBTN_StepClick();
  EXPECT_TRUE(lobby.IsReadOnly());
  EXPECT_TRUE(Autosaved());
}

TEST_F(WorldTurnsTest, AFractionWithoutMainBaseIsAskedBeforeOneIsChosenForIt) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  StarveActive(1000);
  {
    TLobbyWriteLock lock(lobby, "test");
    lobby.GetActivePlayer()->SetMainZone(nullptr);
  }
  std::string asked;
  AtNextPass([&] {
    asked = Window_Dlg->L_Text->Caption();
    Window_Dlg->BTN_BackClick(nullptr);
  });
  Form_World->MBTN_StepClick();
  EXPECT_NE(asked.find("no main base"), std::string::npos) << asked;
  EXPECT_FALSE(lobby.IsReadOnly());

  AtNextPass([&] { Window_Dlg->BTN_NextClick(nullptr); });
  fs::remove(AutosavePath());
  Form_World->MBTN_StepClick();
  EXPECT_TRUE(lobby.IsReadOnly());
  EXPECT_TRUE(Autosaved());
}

// The player may end a turn before the replay has reached the start of that turn (the start
// reaches the interface before the history keeps it): the next turn goes on with that replay.
// Here the day's replay stands at its news, before the player's start, when the next turn starts.
TEST_F(WorldTurnsTest, ATurnStartingWhileTheLastReplayStillRunsContinuesIt) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  TGameHistoryLog& history = *TGameEngine::Events();
  bool started = false;
  EveryPass([&] {
    if (!fMain->CurrentDialogIs(Window_Event)) return false;
    if (!started) {
      started = true;
      EXPECT_TRUE(history.UseAutoPlay()) << "the replay still runs";
      EXPECT_NO_THROW(Form_World->NewPlayerRound());
    }
    Window_Event->BTN_NextClick(nullptr);
    return true;
  });
  EXPECT_NO_THROW(Form_World->NewPlayerRound());
  EXPECT_TRUE(started);
  EXPECT_FALSE(fMain->ErrorVisible());
  // It ran to the player's start of today and stopped there.
  EXPECT_FALSE(history.UseAutoPlay());
  EXPECT_GT(Form_World->clGameLog->RowCount(), 0);
}

// Closing the window stops the lobby, which serves the main thread's queue meanwhile: an
// activation still queued there starts no turn and its replay opens no window nobody closes.
TEST_F(WorldTurnsTest, AnActivationThatComesWhileTheGameClosesStartsNoTurn) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  int windows = 0;
  EveryPass([&] {
    if (!fMain->CurrentDialogIs(Window_Event)) return false;
    ++windows;
    Window_Event->BTN_NextClick(nullptr);
    return true;
  });
  Form_World->ClearGameHistoryLog();
  TGameEngine::Events()->UpdateGameLog(false, true);  // the log to be built again, as after a load
  TGameEngine::SetGameClosing(true);
  Form_World->NewPlayerRound();
  Pump(5);
  TGameEngine::SetGameClosing(false);
  EXPECT_EQ(Form_World->clGameLog->RowCount(), 0);
  EXPECT_EQ(windows, 0);
  // The same activation in a running game replays the day, its news shown again.
  Form_World->NewPlayerRound();
  EXPECT_GT(windows, 0);
}

// In hot seat the start-of-turn window hands the machine to the next player: the replay, whose
// windows ask that player about what the others did, waits until the window is closed.
TEST_F(WorldTurnsTest, AHotSeatTurnIsReplayedOnlyOnceItsStartWindowIsClosed) {
  BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  TLoggedScreen* start = Screen("StartWindow");
  Form_World->Hooks().ShowStartStep = [start](std::function<void()> AOnClose) {
    fMain->ShowDialog(start, false, std::move(AOnClose));
  };
  Form_World->ClearGameHistoryLog();
  Form_World->NewPlayerRound();
  for (int tick = 0; tick < 5; ++tick) Advance(200);  // the replay's timer
  EXPECT_TRUE(fMain->CurrentDialogIs(start));
  EXPECT_EQ(Form_World->clGameLog->RowCount(), 0) << "replayed under the start window";
  fMain->CloseDialog(start);
  Pump();
  EXPECT_GT(Form_World->clGameLog->RowCount(), 0) << "not replayed once the window closed";
  Form_World->Hooks().ShowStartStep = nullptr;
  delete start;
}

// Two players at one machine, the computers playing between them: every end of turn leaves an
// autosave and hands the turn to the other player, twenty times over.
TEST_F(WorldTurnsTest, AHotSeatOfTwoPlayersNeverLosesATurnAndSavesAfterEach) {
  // The larger map: its players keep zones for the twenty turns without playing.
  TLocalGameLobby& lobby = BeginGame("vurnbasin", {0, 1}, true);
  DismissWindows();
  std::vector<std::int32_t> players;
  std::vector<std::int32_t> days;
  for (int turn = 0; turn < 20; ++turn) {
    ASSERT_TRUE(WaitForPlayersTurn()) << "turn " << turn << " never came: " << Situation();
    {
      TLobbyReadLock lock(lobby);
      players.push_back(lobby.GetActivePlayerFraction());
      days.push_back(TGameEngine::Game()->CurrentStep());
    }
    fs::remove(AutosavePath());
    Form_World->MBTN_StepClick();
    EXPECT_TRUE(Autosaved()) << "turn " << turn;
  }
  for (std::size_t i = 0; i < players.size(); ++i) {
    EXPECT_EQ(players[i], static_cast<std::int32_t>(i % 2)) << "turn " << i;
    EXPECT_EQ(days[i], days[0] + static_cast<std::int32_t>(i / 2)) << "turn " << i;
  }
}

}  // namespace WorldTurnsTest
