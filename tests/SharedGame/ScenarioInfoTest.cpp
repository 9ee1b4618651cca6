#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/ScenarioInfo.h"
#include "services/core/SysUtils.h"
#include "tests/SharedGame/ScenarioSample.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TStoryEventType;

class ScenarioInfoTest : public ScenarioSampleTest {};

TEST_F(ScenarioInfoTest, BundledSamplesLoadWithoutDataErrors) {
  for (const char* sample : {"jorv/vurnbasin", "jorv/ferrocove"}) {
    Sample = TScenarioSample();
    Sample.AddSample(sample);
    const TScenarioInfo& scenario = Load();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << sample;
    EXPECT_EQ(Sample.Missing(), std::vector<std::string>{}) << sample;
    EXPECT_GT(scenario.ZonesCount(), 0) << sample;
    EXPECT_EQ(scenario.ZonesCount(), scenario.Map().AreasCount());
    EXPECT_NE(scenario.GetFractionInfoByName("Mutants", true), nullptr) << sample;
    EXPECT_FALSE(scenario.StoryEvents().empty()) << sample;
    EXPECT_FALSE(scenario.RandomEvents().empty()) << sample;
    for (std::int32_t zone = 1; zone <= scenario.ZonesCount(); ++zone) {
      const TZoneInfo* info = scenario.GetZoneInfo(zone);
      EXPECT_EQ(info->ID(), zone);
      EXPECT_NE(info->TerrainType(), nullptr);
      EXPECT_NE(info->Location(), nullptr);
      EXPECT_FALSE(info->OutgoingZones().empty()) << sample << " zone " << zone;
    }
  }
}

}  // namespace
