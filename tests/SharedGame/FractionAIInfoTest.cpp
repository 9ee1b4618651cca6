/*
 * Checks how the profiles of computer players are read from AI.ini, where each section becomes one
 * TFractionAIInfo made of several records. The fixture writes a few goods, buildings and upgrades,
 * and its Load puts the profile text beside them, loads those three lists and hands them to the
 * profile list, which looks the names up there. Questionable values are collected as messages,
 * fetched with TakeErrors, while an unusable motivation raises out of the load. Where a key occurs
 * twice its first line counts, so the place of a test's own keys before or after the common ones
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "tests/SharedGame/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TTypeRecruit;
using enum TAIBlock;

// Every required key of a profile, so that each test shows only what it changes.
std::string Required() {
  // Fractions appear both with a point (0.5) and with a comma (0,25), and both forms have to read
  // as numbers. The text has no section header and ends with a line break, so callers put "[p]"
  // before it and may append more keys directly.
  return "Diplomacy-CanEveryStep=2\nDiplomacy-CanDeaclareMoreOneWar=True\nDiplomacy-DeclareWarIfNoBorder=False\n"
         "Diplomacy-BreakAllianceIfNoBorder=True\nDiplomacy-ModificatorWithBorderForWar=0.5\n"
         "Diplomacy-ModificatorWithoutBorderForWar=0,25\nDiplomacy-ModificatorWithBorderForNeutral=1\n"
         "Diplomacy-ModificatorWithoutBorderForNeutral=2\nDiplomacy-ModificatorWithBorderForAlliance=3\n"
         "Diplomacy-ModificatorWithoutBorderForAlliance=4\nDiplomacy-ModificatorWithBorderForBrokenAlliance=5\n"
         "Diplomacy-ModificatorWithoutBorderForBrokenAlliance=6\nDiplomacyMoney-CanOrder=True\n"
         "DiplomacyMoney-BalanceForOrder=500\nDiplomacyMoney-PercentForOrder=10\nDiplomacyMoney-CanGive=False\n"
         "DiplomacyMoney-BalanceForGive=4000\nAtack-AtackAnyWay=True\nAtack-UseConquest=False\n"
         "Advisor-CanChange=False\nBrainControl-Psy-CanChange=True\nBrainControl-Psy-TargetStatus=False\n"
         "BrainControl-Mixer-CanChange=False\nBrainControl-Mixer-TargetStatus=True\nKillMutants-LimitActive=40\n"
         "KillMutants-AtackAnyWay=True\n";
}

// Holds the four lists side by side because a profile keeps pointers to the goods and buildings it
// names. Replacing Goods or Builds therefore means loading Profiles again, which Load does in one
// go.
class AIProfilesTest : public ScenarioFixture {
protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    AddFile(":active:\\goods\\scrap.ini", "[main]\nImg=s.png\nCategory=\nType=Other\nCost=1\n");
    AddFile(":active:\\goods\\food.ini", "[main]\nImg=f.png\nCategory=\nType=Resource\nCost=1\n");
    // One text serves both buildings, since the tests tell them apart by file name alone:
    // tower.ini is found as "tower".
    const std::string building =
        "[main]\nLogo-NonActive=b.png\nCost-Money=1\nCost-Comands=1\nCost-Custom=0\nCustom-Resource=False\n";
    AddFile(":active:\\buildings\\tower.ini", building);
    AddFile(":active:\\buildings\\lab.ini", building);
    AddFile(":active:\\upgrades\\radio.ini",
              "[main]\nType=t\nLogo-NonActive=u.png\nCost_Money=1\nCost_Comands=1\nBonus=1\n");
  }
  // Loads AI.ini made of the given sections.
  void Load(const std::string& AText) {
    // Some tests call this in a loop, so the file is written anew and each list starts empty. A
    // profile left from an earlier round would otherwise win over the new section of the same
    // name.
    AddFile(":active:\\AI.ini", AText);
    Goods = TGoodsList();
    Builds = TBuildsList();
    Upgrades = TUpgradesList();
    Profiles = TFractionAIInfoList();
    Goods.Load(Files());
    Builds.Load(Files(), {}, Goods);
    Upgrades.Load(Files(), {});
    // Profiles come last, as they need the three finished lists to resolve goods, buildings and
    // upgrades.
    Profiles.Load(Files(), {Goods, Builds, Upgrades});
  }
  // The result of Find is dereferenced at once, so ask only for a section that the loaded text
  // contains.
  const TFractionAIInfo& Profile(const char* AName) const { return *Profiles.Find(AName); }

  // Members are destroyed in reverse order, so Profiles goes before the lists that it points into.
  TGoodsList Goods;
  TBuildsList Builds;
  TUpgradesList Upgrades;
  TFractionAIInfoList Profiles;
};

// Section, goods and building names match without regard to case: [p] is found as "P" and "Tower"
// finds tower.ini, while Name() keeps the file's spelling. The raw string begins with a line
// break, which ends the header line.
TEST_F(AIProfilesTest, AFullProfileReadsEveryRecord) {
  // A key's first line wins, so these go before the common ones.
  Load("[p]" + std::string(R"(
BuyUnitForGarrisonMotivationModificator=1,5
BuyUnitForGarrison-Priority=4,3
BuyBaseGuardFrontAllies-Priority=2
BuyUnitForAtackMotivationModificator=2
BuyUnitForAtack-Priority=1
Building-MainBaseBuildings=Tower, lab
Building-MaxBuildingCount=3
Cheat-CountResources=2
Cheat-Resource1=scrap
Cheat-ResourceCount1=5
Cheat-Resource2=food
Cheat-ResourceCount2=7
Cheat-CanEveryStepUseCheat=4
Economic-CanSearchArts=False
Economic-CanBuyResources=True
Economic-CountTagetSellResources=1
Economic-TargetSellResource-1=Scrap
Economic-CountTargetBuyResources=1
Economic-TargetBuyResource-1=food
Economic-TargetBuyResource-1-CountModificator=0.5
Advisor-CanChange=True
Advisor-TargetName=mira
MainBase-DeepLimit=2
Upgrades-LockPass=True
Upgrades-Index-Count=1
Upgrades-Index-1=radio
)") + Required());
  const TFractionAIInfo& p = Profile("P");
  EXPECT_EQ(p.Name(), "p");
  EXPECT_FLOAT_EQ(p.Garrison().MotivationModificator, 1.5F);
  // The numbers are ranks, 4 for master and 3 for veteran, and the list keeps the order of the
  // file.
  EXPECT_EQ(p.Garrison().Priority, (std::vector<TTypeRecruit>{trMaster, trVeteran}));
  EXPECT_EQ(p.BaseGuardFrontAllies().Priority, (std::vector<TTypeRecruit>{trSkilled}));
  // Only a priority is given for this purchase, so 1 is the default motivation.
  EXPECT_FLOAT_EQ(p.BaseGuardFrontAllies().MotivationModificator, 1.0F);
  EXPECT_EQ(p.BorderGuardForEnemy().Priority, std::vector<TTypeRecruit>{});
  EXPECT_FLOAT_EQ(p.Attack().BuyUnits.MotivationModificator, 2.0F);
  EXPECT_TRUE(p.Attack().CanAtackAnyWay);
  EXPECT_FALSE(p.Attack().UseConquest);
  EXPECT_EQ(p.Building().MainBaseBuildings, (std::vector<const TBuildInfo*>{Builds.Find("tower"), Builds.Find("lab")}));
  EXPECT_EQ(p.Building().MaxBuildingCount, 3);
  // Resources and ResourcesCount run in parallel: the same index joins scrap with 5 and food with
  // 7.
  EXPECT_EQ(p.Cheat().Resources, (std::vector<std::string>{"scrap", "food"}));
  EXPECT_EQ(p.Cheat().ResourcesCount, (std::vector<std::int32_t>{5, 7}));
  EXPECT_EQ(p.Cheat().CanEveryStepUseCheat, 4);
  EXPECT_EQ(p.Diplomacy().CanEveryStep, 2);
  EXPECT_TRUE(p.Diplomacy().CanDeaclareMoreOneWar);
  EXPECT_FLOAT_EQ(p.Diplomacy().ModificatorWithoutBorderForWar, 0.25F);
  EXPECT_FLOAT_EQ(p.Diplomacy().ModificatorWithoutBorderForBrokenAlliance, 6.0F);
  EXPECT_EQ(p.Diplomacy().MoneyBalanceForGive, 4000);
  EXPECT_FALSE(p.Economic().CanSearchArts);
  EXPECT_TRUE(p.Economic().CanSellGoodsIfUnitDoNotUseIt);
  EXPECT_EQ(p.Economic().TargetSellResources, (std::vector<const TGoodsInfo*>{Goods.GetGoodsByName("scrap")}));
  ASSERT_EQ(p.Economic().TargetBuyResource.size(), 1u);
  EXPECT_EQ(p.Economic().TargetBuyResource[0].Resource, Goods.GetGoodsByName("food"));
  EXPECT_FLOAT_EQ(p.Economic().TargetBuyResource[0].CountModificator, 0.5F);
  EXPECT_EQ(p.Advisor().TargetName, "mira");
  EXPECT_TRUE(p.Psy().CanChange);
  // NeedOn holds the value of the TargetStatus key, False for Psy and True for Mixer.
  EXPECT_FALSE(p.Psy().NeedOn);
  EXPECT_TRUE(p.Mixer().NeedOn);
  EXPECT_EQ(p.ClearMutantsLimitActive(), 40);
  EXPECT_TRUE(p.ClearMutantsAtackAnyWay());
  EXPECT_EQ(p.MainBaseDeepLimit(), 2);
  EXPECT_TRUE(p.UpgradesLockPass());
  EXPECT_EQ(p.Upgrades(), std::vector<std::string>{"radio"});
  // Advisor-CanChange occurs twice in this text, and the second line causes no report.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(AIProfilesTest, DefaultsApplyAndOptionalListsStayEmpty) {
  Load("[p]\n" + Required() + "Economic-CountTargetBuyResources=1\nEconomic-TargetBuyResource-1=food\n");
  const TFractionAIInfo& p = Profile("p");
  EXPECT_TRUE(p.Economic().CanSearchArts);
  EXPECT_FALSE(p.Economic().CanBuyResources);
  EXPECT_TRUE(p.Economic().CanBuyGoodsIfUnitUseIt);
  // The text names food as a buying target, yet the list stays empty while CanBuyResources is
  // false. The test above sets that key to true and gets its entry.
  EXPECT_TRUE(p.Economic().TargetBuyResource.empty());
  EXPECT_EQ(p.Building().MaxBuildingCount, 1);
  EXPECT_EQ(p.Cheat().CanEveryStepUseCheat, 1);
  EXPECT_EQ(p.Advisor().TargetName, "");
  EXPECT_TRUE(p.AIBlocks().empty());
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(AIProfilesTest, EveryStepCountsAreAtLeastOne) {
  const struct {
    const char* Keys;
    std::int32_t Diplomacy, Cheat;
  } cases[] = {{"Diplomacy-CanEveryStep=0\nCheat-CanEveryStepUseCheat=-5\n", 1, 1},
               {"Diplomacy-CanEveryStep=3\nCheat-CanEveryStepUseCheat=2\n", 3, 2}};
  for (const auto& c : cases) {
    // The keys under test stand before the common ones because Required() holds
    // Diplomacy-CanEveryStep=2, which would win otherwise. A 0 or -5 then reads as 1, while 3 and
    // 2 come through unchanged.
    Load(std::string("[p]\n") + c.Keys + Required());
    EXPECT_EQ(Profile("p").Diplomacy().CanEveryStep, c.Diplomacy) << c.Keys;
    EXPECT_EQ(Profile("p").Cheat().CanEveryStepUseCheat, c.Cheat) << c.Keys;
  }
}

// The share of an ally's money asked for: above 100 a rich ally's amount no longer fits the
// request and the computer's turn raised.
TEST_F(AIProfilesTest, TheShareOfMoneyAskedIsReportedAndClampedOutsideAHundredPercent) {
  // Both ends of the range are valid: 0 and 100 are read without a report. 150 becomes 100 and -5
  // becomes 0, each with one.
  const struct {
    const char* Value;
    std::int32_t Read;
    bool Reported;
  } cases[] = {{"150", 100, true}, {"100", 100, false}, {"0", 0, false}, {"-5", 0, true}, {"2147483647", 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    // A key's first line wins, so this goes before the common ones.
    Load(std::string("[p]\nDiplomacyMoney-PercentForOrder=") + c.Value + "\n" + Required());
    EXPECT_EQ(Profile("p").Diplomacy().MoneyPercentForOrder, c.Read);
    // The report quotes the value as the file has it, not the clamped one.
    EXPECT_EQ(TakeErrors(), c.Reported ? std::vector<std::string>{BadValue("AI.ini", "p", "DiplomacyMoney-PercentForOrder", c.Value)}
                                       : std::vector<std::string>{});
  }
}

TEST_F(AIProfilesTest, UnknownNamesAreReportedAndLoadingGoesOn) {
  AddText("[Other].Exception_66", "Неизвестное здание %s");
  AddText("[Other].Exception_75", "Профиль %s: неизвестное улучшение %s");
  AddText("[Other].Exception_45", "Неизвестный блок %s");
  Load("[p]\n" + Required() + R"(
CountBlocks=3
Block1=Economic
Block2=Invade
Block3=atack
Building-BorderBuildings=tower,castle
Upgrades-Index-Count=2
Upgrades-Index-1=radio
Upgrades-Index-2=teleport
)");
  const TFractionAIInfo& p = Profile("p");
  // An unknown block is skipped and reading goes on to Block3; only a missing item ends a counted
  // list.
  EXPECT_EQ(p.AIBlocks(), (std::vector<TAIBlock>{aibEconomic, aibAtack}));
  EXPECT_EQ(p.Building().BorderBuildings, std::vector<const TBuildInfo*>{Builds.Find("tower")});
  // Upgrades are kept as names, so an unknown one is reported but stays in the list. Buildings are
  // kept as pointers, and castle drops out.
  EXPECT_EQ(p.Upgrades(), (std::vector<std::string>{"radio", "teleport"}));
  // In the order the profile is read: buildings, upgrades, blocks.
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Неизвестное здание castle", "Профиль p: неизвестное улучшение teleport",
                                                    "Неизвестный блок Invade"}));
}

// The AI indexes ranks with these numbers: only 1..4 may come through.
TEST_F(AIProfilesTest, RankPrioritiesOutsideTheRanksAreReportedAndLeftOut) {
  Load("[p]\n" + Required() + "BuyUnitForGarrison-Priority=2,0,3,5,x,1,-1\n");
  // The accepted 2, 3 and 1 keep their order; 0, 5, x and -1 make the four reports expected below.
  EXPECT_EQ(Profile("p").Garrison().Priority, (std::vector<TTypeRecruit>{trSkilled, trVeteran, trNovice}));
  const std::vector<std::string> errors = TakeErrors();
  ASSERT_EQ(errors.size(), 4u);
  // A report quotes the single bad item, not the whole list.
  EXPECT_EQ(errors[0], BadValue("AI.ini", "p", "BuyUnitForGarrison-Priority", "0"));
}

TEST_F(AIProfilesTest, AMotivationNotAboveZeroOrNotFiniteEndsTheLoad) {
  AddText("[Other].Exception_43", "Профиль %s: мотивация %s должна быть больше 0");
  // Beyond a float's range a number reads as infinite, which is no motivation either.
  for (const char* value : {"0", "-1", "-0,5", "1e300", "1e39"}) {
    SCOPED_TRACE(value);
    EXPECT_RAISES_MSG(Load("[p]\n" + Required() + "BuyUnitForGarrisonMotivationModificator=" + value + "\n"),
                      EGameDataException, "Профиль p: мотивация BuyUnitForGarrison должна быть больше 0");
  }
}

TEST_F(AIProfilesTest, TheFirstSectionOfANameWins) {
  Load("[p]\n" + Required() + "MainBase-DeepLimit=1\n[other]\n" + Required() + "[P]\n" + Required() +
       "MainBase-DeepLimit=9\n");
  // [P] repeats [p] in another case and adds no profile, which leaves two, with "other" at index
  // 1.
  EXPECT_EQ(Profiles.Count(), 2);
  EXPECT_EQ(Profile("p").MainBaseDeepLimit(), 1);
  EXPECT_EQ(Profiles[1]->Name(), "other");
}

// A corrupt count must not bring a report for every item it claims.
TEST_F(AIProfilesTest, CountedListsEndAtTheFirstMissingItem) {
  Load("[p]\n" + Required() + "CountBlocks=2000000000\nBlock1=Cheat\nBlock2=Building\n"
       "Cheat-CountResources=1000000\nCheat-Resource1=scrap\nCheat-ResourceCount1=3\n");
  const TFractionAIInfo& p = Profile("p");
  EXPECT_EQ(p.AIBlocks(), (std::vector<TAIBlock>{aibCheat, aibBuilding}));
  EXPECT_EQ(p.Cheat().Resources, std::vector<std::string>{"scrap"});
  // The list of cheats is read before the blocks. Only Cheat-Resource2 is reported, not its count
  // as well, because the missing name already ends the list.
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\AI.ini", "p", {"Cheat-Resource2", "Block3"}));
}

}  // namespace
