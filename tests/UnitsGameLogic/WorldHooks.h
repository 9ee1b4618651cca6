#pragma once
// What the end of the round lacks of the world events and of the achievement check, for the
// tests of the module and of the module list.

#include <string>

#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/EndRound.h"

// The missing hooks by name, one after another; empty when everything is installed.
inline std::string MissingEndRoundHooks() {
  const TEndRoundHooks& hooks = EndRoundHooks();
  std::string missing;
  const auto need = [&](bool AInstalled, const char* AName) {
    if (!AInstalled) missing += std::string(missing.empty() ? "" : " ") + AName;
  };
  need(bool(hooks.MakeAutoArtsSearch), "MakeAutoArtsSearch");
  need(bool(hooks.MakeBurst), "MakeBurst");
  need(bool(hooks.MakeRandomEvent), "MakeRandomEvent");
  need(bool(hooks.MakeIdeologyLeaveUnits), "MakeIdeologyLeaveUnits");
  need(bool(hooks.MakeBuildingProduce), "MakeBuildingProduce");
  need(bool(hooks.EventStory), "EventStory");
  need(bool(hooks.EventBrain), "EventBrain");
  auto* const* check = hooks.CheckAchievements.target<void (*)()>();
  need(check && *check == &achivMainProcedure, "CheckAchievements");
  return missing;
}
