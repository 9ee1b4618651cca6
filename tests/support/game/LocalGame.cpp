/*
 * Begins a local game for tests without any screens: the scenario is set, a lobby is installed in
 * the engine, its slots get their fractions and the game starts. BeginSinglePlayerGame turns a
 * fraction's name into its index and passes that on as the only slot.
 */
#include "tests/support/game/LocalGame.h"

#include <algorithm>

#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/LocalGameLobby.h"

TLocalGameLobby& BeginLocalGame(const std::string& ACampaign, const std::string& AScenario,
                                const std::vector<std::int32_t>& ASlots, bool AComputersWait) {
  TGameEngine::SetCampaign(ACampaign, AScenario);
  auto* lobby = new TLocalGameLobby(static_cast<std::int32_t>(ASlots.size()));
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  // Installed after the lobby's own variants, which SetLobby brings.
  if (AComputersWait) GetEventFactory().OverrideEvent<TFractionStartDayBase, TFractionStartDayBase>();
  lobby->SetCampaign(ACampaign, AScenario);
  lobby->BeginLobbyInit(nullptr);
  // Set before the game begins, so that each run starts from the same seed.
  lobby->SetRandomSeed(kLocalGameSeed);
  // With ASlots {2, 0}, slot 0 gets fraction 2 and slot 1 fraction 0.
  for (std::size_t i = 0; i < ASlots.size(); ++i) lobby->SetPlayerFraction(static_cast<std::int32_t>(i), ASlots[i]);
  lobby->BeginGame();
  return *lobby;
}

std::int32_t BeginSinglePlayerGame(const std::string& ACampaign, const std::string& AScenario,
                                   const std::string& AFraction) {
  TGameEngine::SetCampaign(ACampaign, AScenario);
  const std::vector<std::string>& groups = TGameEngine::ScenarioSettings()->PlayerGroups();
  const auto found = std::find(groups.begin(), groups.end(), AFraction);
  // No lobby has been made at this point, but the scenario stays set.
  if (found == groups.end()) return -1;
  const auto index = static_cast<std::int32_t>(found - groups.begin());
  BeginLocalGame(ACampaign, AScenario, {index}, false);
  return index;
}
