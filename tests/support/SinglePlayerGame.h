#pragma once
// A single-player game begun as single play begins one, without its screens: a one-slot local
// lobby installed in the engine holder, the scenario chosen, the player's fraction taken by its
// place among the scenario's player groups (as the set-up screen offers them), and the game
// begun on the lobby's task thread. Main thread.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsGameLogic/LocalGameLobby.h"

// The fraction index the player holds; -1 (and nothing begun) when the scenario has no player
// group AFraction.
inline std::int32_t BeginSinglePlayerGame(const std::string& ACampaign, const std::string& AScenario,
                                          const std::string& AFraction) {
  auto* lobby = new TLocalGameLobby(1);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->SetCampaign(ACampaign, AScenario);
  lobby->BeginLobbyInit(nullptr);
  const std::vector<std::string>& groups = TGameEngine::ScenarioSettings()->PlayerGroups();
  const auto found = std::find(groups.begin(), groups.end(), AFraction);
  if (found == groups.end()) return -1;
  const auto index = static_cast<std::int32_t>(found - groups.begin());
  lobby->SetPlayerFraction(0, index);
  lobby->BeginGame();
  return index;
}
