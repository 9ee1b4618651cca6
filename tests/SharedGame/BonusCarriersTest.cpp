/*
 * Checks how bonuses and the things that carry them (buildings, ideologies, leaders, advisors and
 * rules) are read from ini text. The list tests put files into the fixture, load a list from them,
 * look entries up by name and compare their fields. A missing key or a repeated section does not
 * stop a load: it is reported to the fixture, and TakeErrors() hands the messages over, so tests
 * compare their exact text and order. Buildings need the goods list loaded before them, and
 * advisors get their fraction through a callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleInfo.h"
#include "tests/SharedGame/ScenarioFixture.h"

namespace {

using BonusesFileTest = ScenarioFixture;

// The values 1 to 25 are all different, so a key read into the wrong field, or two keys swapped,
// makes the comparison fail.
TEST_F(BonusesFileTest, EveryBonusKeyFillsItsOwnField) {
  const auto ini = Reader("bonus.ini", R"([main]
LimitComands=1
LimitRecruit-Novice=2
LimitRecruit-Skilled=3
LimitRecruit-Veteran=4
LimitRecruit-Master=5
Recruit-Novice=6
Recruit-Skilled=7
Recruit-Veteran=8
Recruit-Master=9
BonusForSpy=10
BonusSearchArts=11
BonusForEnemySpy=12
BonusDamagePVPForAtackers=13
BonusDamagePVMForAtackers=14
BonusRangeForAtackers=15
Comands=16
BonusDamagePVPForDefenders=17
BonusDamagePVMForDefenders=18
BonusRangeForDefenders=19
BootyCash=20
BootyParts=21
BonusForCostCPSpy=22
BonusForCostCPAdvisor=23
BonusForCostCPMainBase=24
BonusPercentLostResources=25
)");
  // The reader has to stand in a section before Load, which takes no section name of its own.
  ini->BeginBlock("main");
  TBonusesList bonuses;
  bonuses.Load(*ini);
  TBonusesList expected;
  expected.CommandsLimit = 1;
  expected.RecruitsLimit = TRecruits{{2, 3, 4, 5}};
  expected.Recruits = TRecruits{{6, 7, 8, 9}};
  expected.SpyBonus = 10;
  expected.SearchArtsBonus = 11;
  expected.EnemySpyBonus = 12;
  // The initializer follows the struct's order (Range, PVP, PVM) while the ini lists PVP, PVM,
  // Range, so the numbers read 15, 13, 14 here.
  expected.BonusForAtackers() = {.Range = 15, .PVP = 13, .PVM = 14};
  expected.Commands = 16;
  expected.BonusForDefenders() = {.Range = 19, .PVP = 17, .PVM = 18};
  expected.BootyCash = 20;
  expected.BootyParts = 21;
  expected.BonusForCostCPSpy = 22;
  expected.BonusForCostCPAdvisor = 23;
  expected.BonusForCostCPMainBase = 24;
  expected.BonusPercentLostResources = 25;
  EXPECT_EQ(bonuses, expected);
  // Ties the indexes to their sides: 1 is the attackers and 0 the defenders. The flag of PVX picks
  // PVM when true (14) and PVP when false (17).
  EXPECT_EQ(bonuses.BonusFor[1].PVX(true), 14);
  EXPECT_EQ(bonuses.BonusFor[0].PVX(false), 17);

  // The same object is loaded a second time, from a section without keys. Load must bring each
  // field back to its default instead of keeping the earlier numbers, and an absent bonus key is
  // not an error.
  const auto empty = Reader("empty.ini", "[main]\n");
  empty->BeginBlock("main");
  bonuses.Load(*empty);
  EXPECT_EQ(bonuses, TBonusesList{});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST(BonusesTest, BattleBonusesAddFieldByFieldAndRaiseOnOverflow) {
  TBattleBonuses sum{.Range = 1, .PVP = 2, .PVM = 3};
  sum.Add({.Range = 10, .PVP = 20, .PVM = 30});
  EXPECT_EQ(sum, (TBattleBonuses{.Range = 11, .PVP = 22, .PVM = 33}));
  // INT32_MAX + 1 does not fit, so Add must throw rather than wrap round to a negative bonus.
  TBattleBonuses full{.Range = 0, .PVP = 0, .PVM = INT32_MAX};
  EXPECT_THROW(full.Add({.Range = 0, .PVP = 0, .PVM = 1}), EIntOverflow);
}

// The first argument is the number of the first hint: 10 is PVP, 12 is PVM and 14 is Range. Parts
// come in that order, not in the order of the struct's fields. Zero fields are left out with their
// separator, but a negative one such as -1 still gets its part. Hint 12 has no text here, so its
// key is shown instead.
TEST_F(BonusesFileTest, DescriptionHasOneLinePerNonZeroBonus) {
  AddText("[Common_Strings].StatsHint10", "Урон по игрокам %d");
  AddText("[Common_Strings].StatsHint14", "Дальность %d");
  Files();
  const struct {
    TBattleBonuses Bonuses;
    std::string Expected;
  } cases[] = {
      {{.Range = 2, .PVP = 5, .PVM = 0}, "Урон по игрокам 5, Дальность 2"},
      {{.Range = 0, .PVP = 0, .PVM = -1}, KeyShown("[Common_Strings].StatsHint12")},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Bonuses.GenerateDescription(10, ", "), c.Expected);
}

// Gives the keys shared by the building files. AExtra lands in the same [main] section, so it
// holds plain key lines, each with its own line end.
std::string Building(const std::string& AExtra) {
  return "[main]\nLogo-NonActive=b.png\nCost-Money=100\nCost-Comands=2\nCost-Custom=0\nCustom-Resource=False\n" + AExtra;
}

// Supplies one known good, "scrap", which takes its name from the file name. A test adds its
// building files first and then calls Load, since files added later would not be in the lists.
class BuildingsTest : public ScenarioFixture {
protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    AddFile(":active:\\goods\\scrap.ini", "[main]\nImg=s.png\nCategory=\nType=Other\nCost=1\n");
  }
  // Goods come first because the buildings check the names in their production keys against that
  // list.
  void Load(const std::vector<std::string>& AExcluded = {}) {
    Goods.Load(Files());
    Builds.Load(Files(), AExcluded, Goods);
  }
  TGoodsList Goods;
  TBuildsList Builds;
};

// "workshop" and "Production" both match their type whatever the case, while an unknown type such
// as "hut" gives bbNone without an error. The press turns 2 scrap into 1 scrap. The hut has no
// CanBeDestroyed key and so shows that the default is true.
TEST_F(BuildingsTest, TypeNamesIgnoreCaseAndProductionReadsItsGoods) {
  AddFile(":active:\\buildings\\shop.ini", Building("Type=workshop\n"));
  AddFile(":active:\\buildings\\press.ini",
            Building("Type=Production\nProductionCountFrom=2\nProductionNameFrom=scrap\nProductionCountTo=1\n"
                     "ProductionNameTo=scrap\nCanBeDestroyed=False\nNeed-Building=shop\nNeed-UpgradeIndex=tools\n"));
  AddFile(":active:\\buildings\\hut.ini", Building("Type=hut\n"));
  Load();
  EXPECT_EQ(Builds.Find("shop")->BuildBonus(), TBuildBonus::bbWorkShop);
  EXPECT_EQ(Builds.Find("hut")->BuildBonus(), TBuildBonus::bbNone);
  const TBuildInfo& press = *Builds.Find("press");
  EXPECT_EQ(press.BuildBonus(), TBuildBonus::bbProduction);
  EXPECT_EQ(press.ConsumeCount(), 2);
  EXPECT_EQ(press.ConsumedResource(), "scrap");
  EXPECT_EQ(press.ResultCount(), 1);
  EXPECT_FALSE(press.CanBeDestroyed());
  EXPECT_TRUE(Builds.Find("hut")->CanBeDestroyed());
  EXPECT_EQ(press.NeededBuild(), "shop");
  EXPECT_EQ(press.NeededUpgrade(), "tools");
  EXPECT_EQ(press.CostMoney(), 100);
  EXPECT_EQ(press.CostCommands(), 2);
  EXPECT_EQ(press.Title(), KeyShown("[Buildings.press].Name"));
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Two conditions must hold: a cost above zero and a resource that is not exactly "False". Case b
// has cost 3 and "false", which counts as a resource name, so it is needed; case c names scrap but
// costs 0, so it is not. The ini text is written out because Building() already sets both keys.
TEST_F(BuildingsTest, CustomCostNeedsAResourceOtherThanFalseSpelledExactly) {
  const struct {
    const char* Name;
    int Cost;
    const char* Resource;
    bool Needed;
  } cases[] = {{"a", 3, "False", false}, {"b", 3, "false", true}, {"c", 0, "scrap", false}, {"d", 3, "scrap", true}};
  for (const auto& c : cases)
    AddFile(std::string(":active:\\buildings\\") + c.Name + ".ini",
              "[main]\nLogo-NonActive=b.png\nCost-Money=1\nCost-Comands=1\nCost-Custom=" + std::to_string(c.Cost) +
                  "\nCustom-Resource=" + c.Resource + "\n");
  Load();
  for (const auto& c : cases) EXPECT_EQ(Builds.Find(c.Name)->IsNeedCustomResource(), c.Needed) << c.Name;
}

// The excluded name "Tower" removes tower.ini, so exclusion ignores case. b and c share SortOrder
// 1 and come out as b, c although c was added first; a follows with 2.
TEST_F(BuildingsTest, ExcludedBuildingsAreGoneAndTheRestKeepSortOrder) {
  AddFile(":active:\\buildings\\c.ini", Building("SortOrder=1\n"));
  AddFile(":active:\\buildings\\a.ini", Building("SortOrder=2\n"));
  AddFile(":active:\\buildings\\b.ini", Building("SortOrder=1\n"));
  AddFile(":active:\\buildings\\tower.ini", Building("SortOrder=0\n"));
  Files().Seed = 11;
  Load({"Tower"});
  std::vector<std::string> order;
  for (const TBuildInfo* build : Builds) order.push_back(build->Identificator());
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(Builds.Find("tower"), nullptr);
}

// Both buildings stay in the list despite the errors. For the lab the unknown product (gold) is
// reported before the unknown input (ore), and the expected vector depends on that order.
TEST_F(BuildingsTest, ProductionOfUnknownGoodsIsReportedAndLoadingGoesOn) {
  AddText("[Other].Exception_39", "%s производит неизвестный товар %s");
  AddText("[Other].Exception_40", "%s расходует неизвестный товар %s");
  AddFile(":active:\\buildings\\lab.ini",
            Building("Type=PRODUCTION\nProductionCountFrom=1\nProductionNameFrom=ore\nProductionCountTo=1\n"
                     "ProductionNameTo=gold\n"));
  AddFile(":active:\\buildings\\mill.ini",
            Building("Type=PRODUCTION\nProductionNameFrom=ore\nProductionCountTo=1\nProductionNameTo=scrap\n"));
  Load();
  EXPECT_EQ(Builds.Count(), 2);
  // The mill consumes nothing, so its unknown input does not matter.
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"lab производит неизвестный товар gold",
                                                    "lab расходует неизвестный товар ore"}));
}

// "True", "true" and "1" allow a rule branch, "False" and "0" do not. Branches 0 and 6 lie outside
// the keys 1 to 5 and answer false instead of throwing, which is why the loop runs past both ends.
TEST_F(BuildingsTest, IdeologiesAndLeadersReadTheirFilesInListingOrder) {
  AddFile(":active:\\ideologies\\order.ini",
            "[main]\nImg=o.png\nCanUseRule-Rule-1=True\nCanUseRule-Rule-2=0\nCanUseRule-Rule-3=1\n"
            "CanUseRule-Rule-4=False\nCanUseRule-Rule-5=true\nComands=2\n");
  AddFile(":active:\\ideologies\\greed.ini", "[main]\nImg=g.png\nCanUseRule-Rule-1=True\n");
  AddFile(":active:\\leaders\\kade.ini", "[main]\nImg=k.png\nIdeologyBonus=5\nIdeology=order\nBootyCash=3\n");
  Files().Seed = 5;
  TIdeologiesList ideologies;
  ideologies.Load(Files());
  ASSERT_EQ(ideologies.Count(), 2);
  EXPECT_EQ(ideologies[0]->Identificator(), "greed");
  const TIdeologyInfo& order = *ideologies.Find("ORDER");
  const bool expected[] = {false, true, false, true, false, true, false};
  for (int branch = 0; branch <= 6; ++branch) EXPECT_EQ(order.CanUseRuleBranch(branch), expected[branch]) << branch;
  EXPECT_EQ(order.FullBonuses().Commands, 2);
  EXPECT_EQ(order.Image(), "o.png");
  EXPECT_EQ(order.Title(), KeyShown("[Ideologies.order].Name"));
  // order.ini has the five rule keys, so just the four that greed.ini lacks are reported. Absent
  // bonus keys such as Comands add nothing to the list.
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\ideologies\\greed.ini", "main",
                                      {"CanUseRule-Rule-2", "CanUseRule-Rule-3", "CanUseRule-Rule-4",
                                       "CanUseRule-Rule-5"}));

  TLeadersList leaders;
  leaders.Load(Files());
  const TLeaderInfo& kade = *leaders.Find("kade");
  // The leader holds its ideology by name, so this list loads without being given the ideologies.
  EXPECT_EQ(kade.Ideology(), "order");
  EXPECT_EQ(kade.IdeologyBonus(), 5);
  EXPECT_EQ(kade.FullBonuses().BootyCash, 3);
  EXPECT_EQ(kade.Title(), KeyShown("[Leaders.kade].Name"));
}

// Advisors name their fraction; this stands in for the fraction loader.
class AdvisorsTest : public ScenarioFixture {
protected:
  // Notes each requested name and answers with the address of the fixture's one Fraction. The
  // lambda captures this, so it must not be used after the fixture is gone.
  TLoadFraction Loader() {
    return [this](std::string_view AName) {
      Requested.emplace_back(AName);
      return &Fraction;
    };
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TAdvisorInfo* advisor : Advisors) names.push_back(advisor->Identificator());
    return names;
  }
  TFractionInfo Fraction{0};
  std::vector<std::string> Requested;
  TAdvisorsList Advisors;
};

std::string Advisor(const std::string& ASection, const std::string& AFraction) {
  return "[" + ASection + "]\nFraction=" + AFraction + "\nImg=a.png\nIdeologyBonus=5\nIdeology=order\nBonusForSpy=4\n";
}

// The first section of a name wins and keeps its spelling, while the report uses the spelling of
// the repeat: "B", "a", "b" gives the advisors a, B and a report for b. Sorting ignores case too,
// otherwise B would come before a.
TEST_F(AdvisorsTest, RepeatedSectionsInAnyCaseAreReportedAndSkipped) {
  AddText("[Other].Exception_58", "Повтор советника %s");
  const struct {
    std::vector<std::string> Sections;
    std::vector<std::string> Advisors;
    std::vector<std::string> Reported;
  } cases[] = {
      {{"b", "a", "b"}, {"a", "b"}, {"b"}},
      {{"B", "a", "b"}, {"a", "B"}, {"b"}},
      {{"mira", "Hale", "noor"}, {"Hale", "mira", "noor"}, {}},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const std::string& section : c.Sections) text += Advisor(section, "wardens");
    AddFile(":active:\\Advisors.ini", text);
    // A new list and an empty record keep the advisors and requests of one case out of the next.
    Advisors = TAdvisorsList();
    Requested.clear();
    Advisors.Load(Files(), Loader());
    EXPECT_EQ(Names(), c.Advisors);
    std::vector<std::string> reported;
    for (const std::string& name : c.Reported) reported.push_back("Повтор советника " + name);
    EXPECT_EQ(TakeErrors(), reported);
    // A repeated section is dropped before its fraction is asked for, so there is one request for
    // each advisor kept.
    EXPECT_EQ(Requested.size(), c.Advisors.size());
  }
}

TEST_F(AdvisorsTest, AdvisorsReadTheirSectionAndGetTheirFractionFromTheLoader) {
  AddFile(":active:\\Advisors.ini", Advisor("hale", "Wardens") + "[noor]\nImg=n.png\n");
  Advisors.Load(Files(), Loader());
  const TAdvisorInfo& hale = *Advisors.Find("HALE");
  EXPECT_EQ(hale.Fraction(), &Fraction);
  EXPECT_EQ(hale.FullBonuses().SpyBonus, 4);
  EXPECT_EQ(hale.Ideology(), "order");
  EXPECT_EQ(hale.Title(), KeyShown("[Advisors.hale].Name"));
  // The name reaches the loader in its original spelling. A section without a Fraction key still
  // causes a request, with an empty name, besides being reported as a missing key.
  EXPECT_EQ(Requested, (std::vector<std::string>{"Wardens", ""}));
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\Advisors.ini", "noor", {"IdeologyBonus", "Ideology", "Fraction"}));
}

// Unlike a missing key, which is reported while loading goes on, a missing file throws.
TEST_F(AdvisorsTest, AMissingAdvisorsFileEndsTheLoad) {
  EXPECT_THROW(Advisors.Load(Files(), Loader()), EFileNotFoundException);
}

// The letters a to d tell the four images apart, so a picture read into the wrong field is
// noticed.
std::string Rule(int ANumber, const std::string& AExtra = "") {
  const std::string n = std::to_string(ANumber);
  return "[Rule-" + n + "]\nImg-NonAvailable=" + n + "a.png\nImg-Available=" + n + "b.png\nImg-NonAvailable-Selected=" +
         n + "c.png\nImg-Available-Selected=" + n + "d.png\n" + AExtra;
}

// Rules are numbered row by row with five branches to a level: number = (level - 1) * 5 + branch.
// Level 2, branch 2 is therefore Rule-7, and level 4, branch 5 is Rule-20.
TEST_F(BuildingsTest, RulesAreNumberedAcrossLevelsAndAMissingSectionIsReported) {
  std::string text;
  for (int n = 1; n <= 20; ++n)
    if (n != 7) text += Rule(n, n == 8 ? "BonusForSpy=3\n" : "");
  AddFile(":active:\\rules.ini", text);
  TRulesTable rules;
  rules.Load(Files());
  // The entry exists although its section does not. It keeps its name and place, with empty images
  // and default bonuses, so the rules after it do not move up.
  const TRuleInfo& seven = rules.Rule(2, 2);
  EXPECT_EQ(seven.Identificator(), "Rule-7");
  EXPECT_EQ(seven.Level(), 2);
  EXPECT_EQ(seven.Branch(), 2);
  EXPECT_EQ(seven.LogoActive(), "");
  EXPECT_EQ(seven.FullBonuses(), TBonusesList{});
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\rules.ini", "Rule-7",
                                      {"Img-NonAvailable", "Img-Available", "Img-NonAvailable-Selected",
                                       "Img-Available-Selected"}));
  const TRuleInfo& eight = rules.Rule(2, 3);
  EXPECT_EQ(eight.FullBonuses().SpyBonus, 3);
  EXPECT_EQ(eight.LogoNonActive(), "8a.png");
  EXPECT_EQ(eight.LogoActive(), "8b.png");
  EXPECT_EQ(eight.LogoSelected(), "8c.png");
  EXPECT_EQ(eight.LogoSelectedActive(), "8d.png");
  EXPECT_EQ(rules.Rule(4, 5).Identificator(), "Rule-20");
  EXPECT_EQ(rules.Rule(1, 1).Title(), KeyShown("[Rules.Rule-1].Name"));
  // Each pair steps just past one limit: levels run from 1 to 4 and branches from 1 to 5.
  for (const auto& [level, branch] : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, 6}})
    EXPECT_THROW(rules.Rule(level, branch), ERangeError) << level << "," << branch;
}

}  // namespace
