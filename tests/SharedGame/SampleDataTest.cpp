/*
 * Loads every kind of object of a bundled scenario from the real data directory and expects no
 * error to be reported on the way. The fixture mounts the scenario and collects error messages in
 * a list; the test then loads the lists in the order of their dependencies and checks counts and
 * cross references. Each scenario named at the end gets a run of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleInfo.h"
#include "SharedGame/ScenarioFiles.h"
#include "services/Global.h"
#include "core/Threads.h"
#include "tests/support/TestSupport.h"

namespace {

// The bundled scenarios, read only, mounted at ":active:\" as a game mounts them; their
// objects must load without a reported error.
class SampleDataTest : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    InitWorkWithIniFiles();
    // The handler captures this fixture, so TearDown has to replace it before the fixture is gone.
    TGlobal::SetErrorMessage([this](const std::string& AText) { FErrors.push_back(AText); });
    FManager = std::make_unique<TFileManager>((SourceDir() / "data").string());
    FM = FManager.get();
    FM->ConnectDirectoryAs(std::string("campanings\\jorv\\") + GetParam(), ":active:\\");
  }
  void TearDown() override {
    // The global pointer is cleared before its owner FManager frees the manager, so it never
    // points at a destroyed object.
    FM = nullptr;
    FManager.reset();
    DoneWorkWithIniFiles();
    TGlobal::SetHeadlessDefaults();
  }
  std::vector<std::string> TakeErrors() {
    // Runs the calls queued for the main thread until none is left, so that reports arriving that
    // way are in the list before it is taken.
    while (TThread::CheckSynchronize(0)) {
    }
    return std::exchange(FErrors, {});
  }

  std::unique_ptr<TFileManager> FManager;
  std::vector<std::string> FErrors;
};

TEST_P(SampleDataTest, ScenarioObjectsLoadWithoutReportedErrors) {
  TActiveScenarioFiles files;
  TIniReader settings(":active:\\settings.ini");
  settings.BeginBlock("Main");
  const std::vector<std::string> excludedUpgrades = settings.ReadStrArray("ExcludedUpgrades");
  const std::vector<std::string> excludedBuildings = settings.ReadStrArray("ExcludedBuildings");
  const std::vector<std::string> playerGroups = settings.ReadStrArray("GroupsForPlayer");

  // The order matters: buildings take the goods, receipts take goods and buildings, the AI
  // profiles take goods, buildings and upgrades, and the fraction loader takes ideologies and
  // profiles.
  TGoodsList goods;
  goods.Load(files);
  TUpgradesList upgrades;
  upgrades.Load(files, excludedUpgrades);
  TIdeologiesList ideologies;
  ideologies.Load(files);
  TBuildsList builds;
  builds.Load(files, excludedBuildings, goods);
  TLeadersList leaders;
  leaders.Load(files);
  TReceiptsList receipts;
  receipts.Load(files, goods, builds);
  TFractionAIInfoList profiles;
  profiles.Load(files, {goods, builds, upgrades});
  TFractionsList fractions;
  TFractionLoader loader(files, fractions, ideologies, profiles);
  for (const std::string& group : playerGroups) loader.LoadFraction(group);
  loader.LoadFraction("Mutants");
  TAdvisorsList advisors;
  advisors.Load(files, loader.AsLoadFraction());
  for (const std::string& group : files.ListObjects(":active:\\groups")) loader.LoadFraction(group);
  TRulesTable rules;
  rules.Load(files);

  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  EXPECT_GT(goods.Count(), 15);
  EXPECT_GT(builds.Count(), 3);
  EXPECT_GT(receipts.Count(), 0);
  // The one added is "Mutants", which is loaded besides the player groups.
  EXPECT_GE(fractions.Count(), static_cast<std::int32_t>(playerGroups.size()) + 1);
  for (const TFractionInfo* fraction : fractions)
    for (const TIdeologyInfo* ideology : ideologies) EXPECT_FALSE(fraction->MiniIcon(ideology).empty());
  for (const std::string& excluded : excludedBuildings) EXPECT_EQ(builds.Find(excluded), nullptr);
  // Every good a standard resource stands for is among the goods.
  for (const char* standard : {"money", "comands", "novice", "skilled", "veteran", "master", "lowarts", "hightparts"})
    EXPECT_NE(goods.Find(standard), nullptr) << standard;
}

// The values are directory names that SetUp appends to the campaign's path.
INSTANTIATE_TEST_SUITE_P(Bundled, SampleDataTest, testing::Values("vurnbasin", "ferrocove"));

}  // namespace
