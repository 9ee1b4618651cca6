#include "tests/UnitsWindow/World/WorldFixture.h"

#include "FileManagerUtils/CommandLine.h"
#include "OpenGLTools/TextureData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"

TEnglishCommandLine::TEnglishCommandLine() { SetCommandLineParams({"/local", "enUS"}); }

TEnglishCommandLine::~TEnglishCommandLine() { SetCommandLineParams({}); }

TWorldTest::TWorldTest(const std::string& AUserSettings) : TMenuTest(AUserSettings) { Max3dTextureSize = 2048; }

TWorldTest::~TWorldTest() {
  if (TGameEngine::Lobby()) StopGame();
  Max3dTextureSize = 0;
}

TLocalGameLobby& TWorldTest::BeginGame(const std::string& AScenario, const std::vector<std::int32_t>& ASlots) {
  TGameEngine::SetCampaign("jorv", AScenario);
  auto* lobby = new TLocalGameLobby(static_cast<std::int32_t>(ASlots.size()));
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  // The plain start of a turn runs no AI: the game waits at its first turn.
  GetEventFactory().OverrideEvent<TFractionStartDayBase, TFractionStartDayBase>();
  lobby->SetCampaign("jorv", AScenario);
  lobby->BeginLobbyInit(nullptr);
  for (std::size_t i = 0; i < ASlots.size(); ++i) lobby->SetPlayerFraction(static_cast<std::int32_t>(i), ASlots[i]);
  lobby->BeginGame();
  const bool begun = PumpUntil([&] {
    return !TGameEngine::GameLoading() && fMain->GameFrame() == Form_World && Form_World->Visible() &&
           Form_World->MapReady() && !Form_World->NeedUpdateIcons();
  });
  EXPECT_TRUE(begun) << "the world screen did not come up";
  return *lobby;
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
