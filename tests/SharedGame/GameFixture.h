#pragma once
// A running game for tests: a bundled sample scenario laid in a temporary data folder and
// mounted at ":active:\", loaded into a scenario and a game state (a new game from its
// "main.ini" or a save given as text), saved back to text, and optionally installed as the
// engine holder's running game. The error box is recorded.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "tests/SharedGame/ScenarioFixture.h"
#include "tests/SharedGame/ScenarioSample.h"

class GameFixture : public ScenarioFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the sample ("jorv/vurnbasin" by default).
  void UseSample(const std::string& ASample);
  // The smaller sample with a map of ten zones whose links are one-way unless listed both
  // ways: 1 <-> 2, 1 <-> 4 <-> 3, 2 -> 5 -> 6 -> 1, 7 <-> 8, 9 <-> 10. The wardens hold 1
  // (main), 2, 3, 5 and 7; the drifters 4 (main); the ashen 6 (main); the mutants 8 to 10.
  void LayTenZoneMap();
  // The ten zones of the smaller sample with these outgoing links and owners (by zone number)
  // and main zones (by fraction, 0 for none).
  void LayTenZoneMap(const std::map<std::int32_t, std::vector<std::int32_t>>& ALinks,
                     const std::map<std::int32_t, std::string>& AOwners,
                     const std::map<std::string, std::int32_t>& AMainZones);
  // Lays the sample's files (as the test has changed them) and loads constants and scenario.
  const TScenarioInfo& LoadScenario();
  // A new game from the scenario's "main.ini" with Options (scenario loaded first if needed).
  TGameData& NewGame();
  // A game loaded from a save's text.
  TGameData& LoadSave(const std::string& AText);
  // The text the ini form of the stream writes for AGame.
  std::string SaveText(const TGameData& AGame);
  // Loads a save text into a new state of the loaded scenario, which the caller owns.
  TGameDataPtr LoadSaveAside(const std::string& AText);
  // Gives the wardens' bonus sources of the bundled "vurnbasin" these values of AKey, in the
  // order the sums take them: leader, advisor, ideology and the rules of levels 1 to 4 (branch
  // 1 each).
  void SetWardensSources(const std::string& AKey, const std::array<std::int32_t, 7>& AValues);
  // Makes Game and Scenario the engine holder's (until TearDown).
  void InstallInEngine();

  // The game under test: Game, or the engine holder's once installed.
  TGameData& G();
  TFractionData& F(const std::string& AName) { return *G().GetFractionByName(AName); }
  TZoneData& Z(std::int32_t ANumber) { return *G().GetZoneData(ANumber); }

  TScenarioSample Sample;
  TScenarioSettings Options;
  std::unique_ptr<TScenarioSettingsInfo> Constants;
  TScenarioInfo* Scenario = nullptr;  // FScenario, or the engine holder's when installed
  TGameDataPtr Game;

 private:
  std::unique_ptr<TScenarioInfo> FScenario;
  bool FInstalled = false;
  std::int32_t FFileCounter = 0;
};
