#include "tests/UnitsWindow/World/WorldFixture.h"

#include <memory>

#include "FileManagerUtils/CommandLine.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "tests/support/game/LocalGame.h"

TEnglishCommandLine::TEnglishCommandLine() { SetCommandLineParams({"/local", "enUS"}); }

TEnglishCommandLine::~TEnglishCommandLine() { SetCommandLineParams({}); }

TWorldTest::~TWorldTest() {
  if (TGameEngine::Lobby()) StopGame();
}

TLocalGameLobby& TWorldTest::BeginGame(const std::string& AScenario, const std::vector<std::int32_t>& ASlots,
                                       bool AComputersPlay) {
  TLocalGameLobby& lobby = BeginLocalGame("jorv", AScenario, ASlots, !AComputersPlay);
  // The player, who plays first, meets the first day's news at the first turn and closes it; the
  // windows after that replay are the test's business.
  const auto news = std::make_shared<bool>(true);
  EveryPass([news] {
    if (!*news || !fMain) return false;
    // The first turn begun, its replay run and nothing over the world: the news is over.
    TLobbyBase* lobby = TGameEngine::Lobby();
    TGameHistoryLog* history = TGameEngine::Events();
    // A client's lobby thread marks the first load under the lobby's lock.
    const auto firstLoad = [lobby] {
      TLobbyReadLock lock(*lobby);
      return lobby->IsFirstLoad();
    };
    if (lobby && history && history->State() == TSyncThreadState::stsDefault && fMain->CurrentDialogIs(Form_World) &&
        !firstLoad()) {
      *news = false;
      return false;
    }
    if (!fMain->CurrentDialogIs(Window_Event)) return false;
    Window_Event->BTN_NextClick(nullptr);
    return true;
  });
  const bool begun = PumpUntil([&] {
    return !TGameEngine::GameLoading() && fMain->GameFrame() == Form_World && Form_World->Visible() &&
           Form_World->MapReady() && !Form_World->NeedUpdateIcons();
  });
  EXPECT_TRUE(begun) << "the world screen did not come up";
  // In hot seat the replay waits for the start-of-turn window, which is the test's to close.
  // The first turn has started once the lobby's first load is over. Its replay, asked for while
  // the game was still loading, waits for the replay timer, which the fake clock does not move:
  // a step of it now shows the first day's news.
  if (!lobby.NeedShowStepBegin()) {
    EXPECT_TRUE(PumpUntil([&lobby] { return !lobby.IsFirstLoad() && fMain->CurrentDialogIs(Form_World); }))
        << "the first turn did not come";
    if (TGameEngine::Events()->State() != TSyncThreadState::stsDefault) Form_World->tEventUpdateTimerTimer();
    EXPECT_TRUE(PumpUntil([news] { return !*news; })) << "the first turn's news did not end";
  }
  return lobby;
}

void TWorldTest::StopGame() {
  bool stopped = false;
  TGameEngine::StopGame([&] { stopped = true; });
  EXPECT_TRUE(PumpUntil([&] { return stopped && !TGameEngine::Lobby() && !TGameEngine::GameClosing(); }));
}

TFractionData* TWorldTest::Active() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return nullptr;
  TLobbyReadLock lock(*lobby);
  return lobby->GetActivePlayer();
}

void TWorldTest::DismissWindows() {
  RunClock();
  EveryPass([] {
    if (!fMain) return false;
    if (fMain->CurrentDialogIs(Window_Event)) {
      Window_Event->BTN_NextClick(nullptr);
      return true;
    }
    if (fMain->CurrentDialogIs(Window_Dlg)) {
      Window_Dlg->BTN_NextClick(nullptr);
      return true;
    }
    if (fMain->CurrentDialogIs(Window_Msg)) {
      Window_Msg->BTN_NextClick(nullptr);
      return true;
    }
    if (Window_StartStep && fMain->CurrentDialogIs(Window_StartStep)) {
      Window_StartStep->BTN_NextClick(nullptr);
      return true;
    }
    // Other threads play while the interface waits for them.
    return fMain->IsAwaiting();
  });
}

bool TWorldTest::WaitForPlayersTurn() {
  return PumpUntil([] {
    TLobbyBase* lobby = TGameEngine::Lobby();
    return lobby && !fMain->IsAwaiting() && fMain->CurrentDialogIs(Form_World) && Form_World->MBTN_Step->Enabled() &&
           !lobby->IsReadOnly();
  });
}

std::string TWorldTest::AutosavePath() const { return UserFolder() + "saves/autosave.qors"; }

void TWorldTest::RunClock() {
  EveryPass([this] {
    FPlatform.Ticks += 10;
    // An animation the interface waits for moves on with the clock.
    return fMain && fMain->IsAwaiting();
  });
}
