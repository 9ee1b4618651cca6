#pragma once
// Scenario folders for tests: a data root in a temporary folder holding copies of the bundled
// sample scenario, its map and the engine texts, changed file by file by each test, then
// mounted on ":active:" (map, scenario and their texts, as a chosen campaign lies there) and
// loaded through the file manager and the ini readers. Errors sent to the error box are
// recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "SharedGame/ScenarioSources.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioSettings.h"
#include "tests/support/TestSupport.h"

class ScenarioFolderTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Copies the sample scenario ASample ("jorv/vurnbasin") to "campanings\test\alpha" with
  // its map, or uses the bundled data folder itself when AInPlace.
  void UseSample(const std::string& ASample = "jorv/vurnbasin", bool AInPlace = false);
  // Files below the data root ("campanings/test/alpha/traders.ini").
  void Write(const std::string& ARelative, const std::string& AText);
  void Remove(const std::string& ARelative);
  // Sets key AKey of section ASection (added when missing); an empty AValue with ADelete
  // removes the key.
  void SetKey(const std::string& ARelative, const std::string& ASection, const std::string& AKey,
              const std::string& AValue, bool ADelete = false);
  // Shortcuts into the scenario and its map.
  static std::string Scenario(const std::string& AFile) { return "campanings/test/alpha/" + AFile; }
  std::string Map(const std::string& AFile) const { return "maps/" + FMapName + "/" + AFile; }

  // Mounts the map, the scenario and their "enus" texts on ":active:" (once).
  void Mount();
  // Mounts the scenario and loads it with story and random events as given.
  TScenarioInfo& Load(bool AStoryEvents = true, bool ARandomEvents = true);
  // The error texts shown since the last call.
  std::vector<std::string> TakeErrors();
  // Whether some error shown since the last TakeErrors equals AText.
  bool Reported(const std::string& AText);

  TFileManager& Manager();
  std::filesystem::path DataRoot() const;

  TTempDir FDir;
  std::filesystem::path FRoot;  // the data root, when the bundled one is not used
  std::string FMapName = "vurn";
  std::string FCampaign = "test";
  std::string FScenarioName = "alpha";
  std::unique_ptr<TFileManager> FManager;
  bool FMounted = false;
  std::unique_ptr<TScenarioSettingsInfo> FConstants;
  std::unique_ptr<TScenarioSettings> FSettings;
  std::unique_ptr<TScenarioInfo> FScenario;
  std::vector<std::string> FErrors;
};
