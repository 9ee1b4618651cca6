#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/ScenarioConstants.h"
#include "tests/SharedGame/ScenarioFolderFixture.h"

namespace {

class ScenarioFilesTest : public ScenarioFolderTest {};

// The bundled samples, read through the file manager and the ini readers with their texts.
TEST_F(ScenarioFilesTest, BundledSamplesLoadThroughTheFileSystemWithoutDataErrors) {
  for (const char* sample : {"jorv/vurnbasin", "jorv/ferrocove"}) {
    UseSample(sample, true);
    const TScenarioInfo& scenario = Load();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << sample;
    EXPECT_GT(scenario.ZonesCount(), 0) << sample;
    // Texts by key: the map's zone names and the scenario's own title.
    EXPECT_NE(scenario.GetZoneInfo(1)->Title().front(), '<') << scenario.GetZoneInfo(1)->Title();
    if (FMapName == "vurn") {
      EXPECT_NE(scenario.GetZoneInfo(1)->TerrainType()->Title().front(), '<');
    }
    EXPECT_NE(FConstants->Title().front(), '<') << sample;
    EXPECT_NE(scenario.StoryEvents().front()->Title().front(), '<') << sample;
    TearDown();
    SetUp();
  }
}

// The keyed texts of the engine's language file fill the reports of a broken scenario.
TEST_F(ScenarioFilesTest, ReportsOfABrokenScenarioUseTheLanguageTexts) {
  UseSample();
  Write(Scenario("events_story.ini"),
        "[a,b]\nType=Info\nImg=x\n[twice]\nType=Info\nImg=x\n[twice]\nType=Info\nImg=x\n");
  SetKey(Scenario("ai.ini"), "wardens_ai", "Advisor-TargetName", "ghost");
  Load();
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"The story event a,b has a comma in its name.",
                                                     "The story event twice is defined twice.",
                                                     "Fraction wardens: unknown advisor ghost."}));
}

TEST_F(ScenarioFilesTest, MissingFilesEndTheLoadWithTheReadersError) {
  UseSample();
  Remove(Scenario("traders.ini"));
  EXPECT_THROW(Load(), EFileNotFoundException);
}

}  // namespace
