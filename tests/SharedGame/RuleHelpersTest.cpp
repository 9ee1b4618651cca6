/*
 * Checks how a rule number is matched against the branches chosen on four levels, and when a zone
 * counts as holding an installation.
 */
#include <gtest/gtest.h>

#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "core/SysUtils.h"
#include "tests/SharedGame/ScenarioFixture.h"

namespace {

TEST(RuleHelpersTest, RuleNumbersNameALevelAndABranch) {
  // Branches chosen on levels 1..4.
  const std::array<std::int32_t, 4> rules{1, 2, 5, 3};
  struct TCase {
    std::int32_t Rule;
    bool Active;
  };
  // The numbers run through five branches a level: 7 is level 2, branch 2 (5 + 2), which is
  // chosen; 15 is level 3, branch 5 (10 + 5); 20 is level 4, branch 5, while branch 3 is chosen
  // there. 0 names no rule and is simply inactive, but 21 is out of range and throws.
  for (const TCase& c : {TCase{1, true}, TCase{2, false}, TCase{7, true}, TCase{6, false}, TCase{15, true},
                         TCase{18, true}, TCase{20, false}, TCase{0, false}})
    EXPECT_EQ(GetCheckActiveRuleFractionBool(rules, c.Rule), c.Active) << c.Rule;
  EXPECT_FALSE(GetCheckActiveRuleFractionBool({1, 1, 1, 1}, 7));
  for (const std::int32_t rule : {21, 25, -6, -100})
    EXPECT_THROW(GetCheckActiveRuleFractionBool(rules, rule), ERangeError) << rule;
}

class InstallationsTest : public ScenarioFixture {};

TEST_F(InstallationsTest, InstallationsStandInTheirZoneOnlyWhenTheScenarioHasThem) {
  TScenarioSettingsInfo constants;
  constants.Load(*Reader("settings.ini", "[Main]\nBrainPsy=True\nBrainPsyBasedZona=5\nBrainMixer=False\nBrainMixerBasedZona=7\n"));
  EXPECT_TRUE(GetBrainPsyInThisZonaBasedBool(constants, 5));
  EXPECT_FALSE(GetBrainPsyInThisZonaBasedBool(constants, 6));
  // Zone 7 is the mixer's own, yet the False flag outweighs it.
  EXPECT_FALSE(GetBrainMixerInThisZonaBasedBool(constants, 7));
}

}  // namespace
