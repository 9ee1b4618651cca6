#include "tests/UnitsWindow/World/WorldFixture.h"

#include "FileManagerUtils/CommandLine.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "tests/support/game/LocalGame.h"

TEnglishCommandLine::TEnglishCommandLine() { SetCommandLineParams({"/local", "enUS"}); }

TEnglishCommandLine::~TEnglishCommandLine() { SetCommandLineParams({}); }

TWorldTest::~TWorldTest() {
  if (TGameEngine::Lobby()) StopGame();
}

TLocalGameLobby& TWorldTest::BeginGame(const std::string& AScenario, const std::vector<std::int32_t>& ASlots) {
  TLocalGameLobby& lobby = BeginLocalGame("jorv", AScenario, ASlots, true);
  const bool begun = PumpUntil([&] {
    return !TGameEngine::GameLoading() && fMain->GameFrame() == Form_World && Form_World->Visible() &&
           Form_World->MapReady() && !Form_World->NeedUpdateIcons();
  });
  EXPECT_TRUE(begun) << "the world screen did not come up";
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
