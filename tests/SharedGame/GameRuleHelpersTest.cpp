/*
 * Checks the helpers that work out bonuses, troop counts, borders, traders, rules, diplomacy days
 * and story flags from the running game. Each test edits the sample or the options, calls
 * InstallInEngine so that the helpers find that game in the engine holder, then changes the live
 * game through F(), Z() and G() and asks again. The order matters: sample keys count only when set
 * before an install, and another install starts a new game without the live changes.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/RuleHelpers.h"
#include "tests/SharedGame/GameFixture.h"

namespace {

// The rule helpers that read the running game, with the game installed in the engine holder.
class GameRuleHelpersTest : public GameFixture {
 protected:
  // Asked of the live game on each call, because some helpers take a fraction's index instead of
  // the fraction.
  std::int32_t Wardens() { return F("wardens").FractionIndex(); }
};

TEST_F(GameRuleHelpersTest, BonusesWithoutAZoneSumUpgradesAndSources) {
  // Different values for the seven sources make a skipped or doubled one show in the sum: 1 + 2 +
  // 3 + 4 + 5 + 6 + 7 = 28.
  SetWardensSources("BootyParts", {1, 2, 3, 4, 5, 6, 7});
  // Only the last source, the level 4 rule, is not zero, and its negative value must come through
  // as -9.
  SetWardensSources("BootyCash", {0, 0, 0, 0, 0, 0, -9});
  SetWardensSources("Comands", {1, 0, 0, 0, 0, 0, 0});
  Sample.SetKey(":active:\\upgrades\\trophies.ini", "main", "Type", "UpPartCountAfterKillMuntant");
  Sample.SetKey(":active:\\upgrades\\trophies.ini", "main", "Bonus", "100");
  Sample.SetKey(":active:\\upgrades\\toolsharing.ini", "main", "Type", "ImprovementProductivityWorkshop");
  Sample.SetKey(":active:\\upgrades\\toolsharing.ini", "main", "Bonus", "20");
  InstallInEngine();
  EXPECT_EQ(GetBonusBootyPartsWithoutZoneInt(Wardens()), 28);
  EXPECT_EQ(GetBonusBootyCashWithoutZoneInt(Wardens()), -9);
  // The wardens grow 3 command points; "logistics" adds 2 once owned.
  EXPECT_EQ(GetBonusComandsWithoutZoneInt(Wardens()), 3 + 1);
  F("wardens").AddUpgrade("logistics");
  F("wardens").AddUpgrade("trophies");
  F("wardens").AddUpgrade("toolsharing");
  // The growth of 3, the 2 of "logistics" and the leader's 1 make 6.
  EXPECT_EQ(GetBonusComandsWithoutZoneInt(Wardens()), 3 + 2 + 1);
  // The 28 of the sources plus the 100 set on "trophies".
  EXPECT_EQ(GetBonusBootyPartsWithoutZoneInt(Wardens()), 128);
  // The 20 is the bonus set on "toolsharing" above; the other 3 is not set by this test.
  EXPECT_EQ(GetBonusForProductivityWorkshopIntWithoutZoneInt(F("wardens")), 20 + 3);
  // An index that belongs to no fraction raises an exception instead of giving a bonus of 0.
  EXPECT_RAISES_MSG(GetBonusBootyCashWithoutZoneInt(-1), EGameDataException, "Неизвестная группировка: -1");
}

TEST_F(GameRuleHelpersTest, ZoneCountsOverTheFractionsZones) {
  // Comes before the SetKey calls, since it starts a fresh sample and would drop them.
  LayTenZoneMap();
  Sample.SetKey(":active:\\buildings\\barracks.ini", "main", "Comands", "2");
  Sample.SetKey(":active:\\buildings\\watchtower.ini", "main", "Comands", "5");
  Sample.SetKey(":active:\\buildings\\workshop.ini", "main", "Comands", "0");
  InstallInEngine();
  // The first figure is the zone's own number, so the novices add up to 18 only if each of the
  // five zones is counted once. The masters give 5 * 2 = 10, and the veterans are 0 everywhere.
  for (const std::int32_t zone : {1, 2, 3, 5, 7}) Z(zone).SetTroops(TRecruits{{zone, 1, 0, 2}});
  EXPECT_EQ(GetAllCountSelectUnitOfFractionInt(F("wardens"), TTypeRecruit::trNovice), 1 + 2 + 3 + 5 + 7);
  EXPECT_EQ(GetAllCountSelectUnitOfFractionInt(F("wardens"), TTypeRecruit::trMaster), 10);
  EXPECT_EQ(GetAllCountSelectUnitOfFractionInt(F("wardens"), TTypeRecruit::trVeteran), 0);
  // Taken before building, so whatever the wardens' zones already give cancels out and only the
  // new 5 + 2 = 7 is measured.
  const std::int32_t before = GetBonusComandsAllBuildAllZoneInt(Wardens());
  Z(2).MakeBuild(Scenario->GetBuildByName("watchtower"));
  Z(7).MakeBuild(Scenario->GetBuildByName("barracks"));
  EXPECT_EQ(GetBonusComandsAllBuildAllZoneInt(Wardens()), before + 7);
  Z(8).MakeBuild(Scenario->GetBuildByName("watchtower"));  // the mutants'
  EXPECT_EQ(GetBonusComandsAllBuildAllZoneInt(Wardens()), before + 7);
  // The spying fraction's own bonus is added to what the target zone gives to enemy spies.
  EXPECT_EQ(GetAllBonusForSendSpy(F("drifters"), Z(3)), F("drifters").BonusSpy() + Z(3).GetBonusForEnemySpy());
}

TEST_F(GameRuleHelpersTest, TheBorderTestOfDiplomacyIsDirected) {
  LayTenZoneMap();
  InstallInEngine();
  // The drifters now hold 4 and 5, while the ashen hold only 6, whose single link goes to the
  // wardens' zone 1.
  Z(5).SetOwner("drifters");  // 5 -> 6 leads into the ashen; nothing leads back from the ashen
  EXPECT_TRUE(CheckLinkZonaForDiplomacyFraction(F("drifters"), F("ashen")));
  EXPECT_FALSE(CheckLinkZonaForDiplomacyFraction(F("ashen"), F("drifters")));
  EXPECT_TRUE(CheckLinkZonaForDiplomacyFraction(F("ashen"), F("wardens")));
  // The mutants' links are 8 to 7, 9 to 10 and 10 to 9, so none of them ends in zone 6.
  EXPECT_FALSE(CheckLinkZonaForDiplomacyFraction(F("Mutants"), F("ashen")));
}

TEST_F(GameRuleHelpersTest, TradersOpenByDayAndByTheZoneTheyNeed) {
  InstallInEngine();
  EXPECT_TRUE(TraderAvailableFor("YourGroup", F("drifters")));
  EXPECT_TRUE(TraderAvailableFor("quartermaster", F("wardens")));  // needs zone 1
  EXPECT_FALSE(TraderAvailableFor("quartermaster", F("drifters")));
  // Availability follows the present owner of the needed zone, not the owner at the start.
  Z(1).SetOwner("drifters");
  EXPECT_TRUE(TraderAvailableFor("quartermaster", F("drifters")));
  Sample.SetKey(":active:\\Traders.ini", "pell", "Need", "999");
  // Installing again lays the edited sample and starts a new game, so zone 1 is back with its
  // first owner.
  InstallInEngine();
  // A zone the map lacks is nobody's (loading reported the trader and left it out of the list).
  EXPECT_FALSE(TraderAvailableFor("pell", F("wardens")));
  EXPECT_FALSE(TraderAvailableFor("pell", F("Mutants")));
  Sample.SetKey(":active:\\Traders.ini", "pell", "StartStep", "2");
  InstallInEngine();
  EXPECT_FALSE(TraderIsEnabled("pell"));
  // Two steps bring the game to day 2, the trader's StartStep. The Need of 999 still stands, so
  // TraderIsEnabled depends on the day and not on the zone.
  G().GoToNextStep();
  G().GoToNextStep();
  EXPECT_TRUE(TraderIsEnabled("pell"));
  // The fraction's own trader for buying, on its game's day.
  std::string trader;
  float coef = 0;
  const bool found = GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(F("wardens"), true, "carbine", trader, coef);
  std::string expected;
  float expectedCoef = 0;
  // The overload that takes its scenario, day and group trader openly serves as the yardstick: the
  // short form must pass this game's day, 2, and the wardens' own trader.
  EXPECT_EQ(found, GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(*Scenario, 2, F("wardens").GroupTrader(), true,
                                                                       "carbine", expected, expectedCoef));
  EXPECT_EQ(trader, expected);
}

TEST_F(GameRuleHelpersTest, RulesAreCheckedOnTheFractionsBranches) {
  InstallInEngine();
  F("wardens").SetRule(2, 2);
  // Rule numbers run five to a level: level 2, branch 2 is (2 - 1) * 5 + 2 = 7, and 8 is the next
  // branch of the same level.
  EXPECT_TRUE(GetCheckActiveRuleFractionBool(F("wardens"), 7));
  EXPECT_FALSE(GetCheckActiveRuleFractionBool(F("wardens"), 8));
  // Number 0 is simply not active, while 21, past the 4 * 5 = 20 rules, raises a range error.
  EXPECT_FALSE(GetCheckActiveRuleFractionBool(F("wardens"), 0));
  EXPECT_THROW(GetCheckActiveRuleFractionBool(F("wardens"), 21), ERangeError);
}

TEST_F(GameRuleHelpersTest, TheAIActsInDiplomacyOnItsDays) {
  Sample.SetKey(":active:\\AI.ini", "wardens_ai", "Diplomacy-CanEveryStep", "3");
  InstallInEngine();
  // The helper needs the fraction's known data; the drifters get none in this test, and asking for
  // them below ends in an assertion.
  F("wardens").SetKnownData(std::make_unique<TFractionKnownData>(&F("wardens")));
  std::vector<bool> days;
  for (std::int32_t day = 0; day < 7; ++day) {
    // Asked before the step, so the first answer is for day 0; with an interval of 3 the days 0, 3
    // and 6 are true.
    days.push_back(GetAICanUseDiplomacyBool(Wardens()));
    G().GoToNextStep();
  }
  EXPECT_EQ(days, (std::vector<bool>{true, false, false, true, false, false, true}));
  EXPECT_THROW(GetAICanUseDiplomacyBool(F("drifters").FractionIndex()), EAssertionFailed);
}

TEST_F(GameRuleHelpersTest, StoryFlagsAreCheckedInTheRunningGame) {
  // Set before the install, because Options is passed to the scenario when it loads.
  Options.SetEnableStoryEvents(true);
  Sample.SetKey(":active:\\Events_Story.ini", "choir_silenced", "EventFlag", "choir_reached,Gate_Open");
  InstallInEngine();
  const TStoryEventInfo* choir = nullptr;
  const TStoryEventInfo* opening = nullptr;
  for (const auto& event : Scenario->StoryEvents()) {
    if (event->Name() == "choir_silenced") choir = event.get();
    if (event->Name() == "opening") opening = event.get();
  }
  ASSERT_NE(choir, nullptr);
  ASSERT_NE(opening, nullptr);
  ASSERT_TRUE(choir->EventFlagStatusNeed());
  EXPECT_TRUE(opening->CheckFlags());  // no flags to check
  EXPECT_FALSE(choir->CheckFlags());
  // One flag of the two is not enough. The flags are set in another letter case than the ini has,
  // so names must match without regard to case.
  G().SetEventFlag("CHOIR_REACHED", true);
  EXPECT_FALSE(choir->CheckFlags());
  G().SetEventFlag("gate_open", true);
  EXPECT_TRUE(choir->CheckFlags());
  // The flags are read at each call, so clearing one turns the event off again.
  G().SetEventFlag("gate_open", false);
  EXPECT_FALSE(choir->CheckFlags());
}

}  // namespace
