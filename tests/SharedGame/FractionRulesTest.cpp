/*
 * Checks the rules that a TFractionData follows in a running game: stock and resources with their
 * limits and events, upgrades, bonuses summed over several sources, losses, diplomacy, the cost of
 * units and the texts describing bonuses. Tests first edit the sample scenario's files and then
 * call NewGame, so that the edited values are in force, and work on the wardens from there. Limits
 * change by adding and taking back lists of bonuses, which is why many checks compare a limit
 * before and after a step instead of naming a total.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleInfo.h"
#include "core/Format.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// What the wardens' resource and storage lists hear.
struct TStockRecorder {
  // The three handlers share one list, so that the order of different kinds of events can be
  // compared too. An entry holds the number of the resource or limit, or the good as the caller
  // spelled it.
  std::vector<std::string> Calls;
  void Resource(TFractionData*, TFractionResources AResource) {
    Calls.push_back("resource " + IntToStr(Ord(AResource)));
  }
  void Storage(TFractionData*, const std::string& AGood) { Calls.push_back("storage " + AGood); }
  void Limit(TFractionData*, TFractionLimitedResources ALimit) { Calls.push_back("limit " + IntToStr(Ord(ALimit))); }
};

// The text of the developer check AStatement fails, without the place it stands at.
template <class TStatement>
std::string AssertionText(TStatement AStatement) {
  // The message ends with the place in parentheses. The last " (" is searched for because the text
  // itself may contain an earlier one; if there is none, the whole message is kept. Other
  // exceptions pass through.
  try {
    AStatement();
  } catch (const EAssertionFailed& e) {
    const std::string message = e.Message();
    return message.substr(0, message.rfind(" ("));
  }
  return "no assertion failed";
}

class FractionRulesTest : public GameFixture {
 protected:
  void SetConstant(const std::string& AKey, const std::string& AValue) {
    // Call this before NewGame, as the constants are part of the scenario's data.
    Sample.SetKey(":active:\\settings.ini", "Main", AKey, AValue);
  }
  TFractionData& Wardens() { return F("wardens"); }
  // Empties the wardens' stock (the goods stay, with count 0).
  void EmptyStock() {
    // The loop runs over a copy, because TakeStock changes the stock while the loop is going on.
    for (const auto& [good, count] : std::vector(Wardens().Stock().Entries())) Wardens().TakeStock(good, count);
  }
};

TEST_F(FractionRulesTest, StockChangesAndTheirNotifications) {
  NewGame();
  TStockRecorder r;
  Wardens().OnResorceChanged().Subscribe(&r, &TStockRecorder::Resource);
  Wardens().OnStorageChanged().Subscribe(&r, &TStockRecorder::Storage);
  EmptyStock();
  // Emptying the stock has already sent events, which must not count below.
  r.Calls.clear();
  Wardens().AddStock("Scrap", 4);
  EXPECT_FALSE(Wardens().TakeStock("scrap", 5));
  EXPECT_EQ(Wardens().GetStock("scrap"), 4);
  EXPECT_TRUE(Wardens().TakeStock("SCRAP", 4));
  EXPECT_EQ(Wardens().GetStock("scrap"), 0);
  // A good used up keeps its entry with count 0. That is why having 0 of it is true, while having
  // 0 of an unknown good is false.
  EXPECT_TRUE(Wardens().Stock().ContainsKey("scrap"));
  EXPECT_FALSE(Wardens().HasStock("scrap", 1));
  EXPECT_TRUE(Wardens().HasStock("scrap", 0));
  EXPECT_FALSE(Wardens().HasStock("unobtainium", 0));
  EXPECT_EQ(Wardens().AddStock("money", 30), 30);
  EXPECT_FALSE(Wardens().TakeStock("unobtainium", 0));
  // Only the three successful changes are heard: adding 4 Scrap, taking 4 SCRAP and adding 30
  // money. The refused attempt to take 5 of 4 changes nothing and sends nothing. Money is a
  // resource, so it goes to the resource list and not to the storage list.
  EXPECT_EQ(r.Calls, (std::vector<std::string>{"storage Scrap", "storage SCRAP", "resource 0"}));
  EXPECT_EQ(AssertionText([&] { Wardens().AddStock("money", -1); }), "Нельзя добавлять отрицательные значение на склад");
  EXPECT_EQ(AssertionText([&] { Wardens().TakeStock("money", -1); }), "Нельзя отнимать отрицательные значение на склад");
  // The negative amounts above were turned down before the stock was touched.
  EXPECT_EQ(Wardens().GetStock("money"), 30);
  // A resource is never stored below 0; the recruits waiting sum up.
  Wardens().SetResources(TFractionResources::frMoney, -20);
  EXPECT_EQ(Wardens().GetResources(TFractionResources::frMoney), 0);
  Wardens().SetResources(TFractionResources::frSkilled, 2);
  Wardens().SetResources(TFractionResources::frMaster, 5);
  EXPECT_EQ(Wardens().GetAllRecruitsCount(), 7);
}

TEST_F(FractionRulesTest, ResourcesRiseUpToTheirLimit) {
  NewGame();
  Wardens().SetLimitResources(TFractionLimitedResources::flrNovice, 10);
  struct TCase {
    std::int32_t Current;
    std::int32_t Value;
    std::int32_t Result;
  };
  // The result is the smaller of the new value and the larger of the current count and the limit
  // of 10. Going from 8 to 15 stops at 10, while 12 is already above the limit and stays at 12
  // instead of being cut. A fall from 12 to 9 is not held back.
  for (const TCase& c : {TCase{12, 15, 12}, TCase{8, 15, 10}, TCase{12, 9, 9}, TCase{3, 7, 7}, TCase{10, 11, 10}}) {
    Wardens().SetResources(TFractionResources::frNovice, c.Current);
    Wardens().SetResourcesWithLimit(TFractionResources::frNovice, TFractionLimitedResources::flrNovice, c.Value);
    EXPECT_EQ(Wardens().GetResources(TFractionResources::frNovice), c.Result) << c.Current << " " << c.Value;
  }
}

TEST_F(FractionRulesTest, AnUpgradeIsOwnedOnceAndGivesItsLimitOnce) {
  NewGame();
  const std::int32_t novices = Wardens().NoviceLimit();
  const std::int32_t masters = Wardens().MasterLimit();
  Wardens().AddUpgrade("DrillYard");
  Wardens().AddUpgrade("drillyard");
  // Two calls raise the limit by 4, not 8, since "drillyard" in other letter case is the same
  // upgrade.
  EXPECT_EQ(Wardens().NoviceLimit(), novices + 4);
  EXPECT_EQ(Wardens().MasterLimit(), masters + 4);
  EXPECT_TRUE(Wardens().HasUpgrade("DRILLYARD"));
  const std::int32_t owned = Wardens().Upgrades().Count();
  EXPECT_RAISES_MSG(Wardens().AddUpgrade("warpdrive"), EGameDataException,
                    KeyText("[Other].Exception_38", std::vector<TFormatArg>{TFormatArg("warpdrive")}));
  // An unknown upgrade raises and must leave the list of owned ones as it was.
  EXPECT_EQ(Wardens().Upgrades().Count(), owned);
  // The command limit of "signalnet" counts in the loaded limit already.
  const std::int32_t commands = Wardens().CommandsLimit();
  Wardens().AddUpgrade("SignalNet");
  EXPECT_EQ(Wardens().CommandsLimit(), commands);
}

TEST_F(FractionRulesTest, TakingBackANegativeBonusRestoresTheLimit) {
  NewGame();
  TStockRecorder r;
  Wardens().OnLimitResourceChanged().Subscribe(&r, &TStockRecorder::Limit);
  const std::int32_t commands = Wardens().CommandsLimit();
  const std::int32_t novices = Wardens().NoviceLimit();
  TBonusesList curse;
  // The curse is 40 larger than the limit, so the sum falls to -40 while the visible limit stops
  // at 0. The sum has to keep its negative value: with a limit of 15 the curse is -55, and taking
  // it back from -40 gives 15 again, but from a stored 0 it would give 55.
  curse.CommandsLimit = -(commands + 40);
  curse.RecruitsLimit[TTypeRecruit::trNovice] = -1;
  Wardens().UpdateBonusesStats(curse, false);
  EXPECT_EQ(Wardens().CommandsLimit(), 0);
  EXPECT_EQ(Wardens().LimitResourcesSum(TFractionLimitedResources::flrCommands), -40);
  EXPECT_EQ(Wardens().NoviceLimit(), novices - 1);
  // With true as second argument the same list is taken back instead of added.
  Wardens().UpdateBonusesStats(curse, true);
  EXPECT_EQ(Wardens().CommandsLimit(), commands);
  EXPECT_EQ(Wardens().NoviceLimit(), novices);
  // Each change of a list notifies all five limits, changed or not.
  EXPECT_EQ(r.Calls.size(), 10U);
}

TEST_F(FractionRulesTest, BonusSumsCountEverySourceOnceAndInTheirPlace) {
  // Gives the key one value in each of seven sources of bonuses. Powers of two show any source
  // that is missed or counted twice: each selection has its own sum, and all seven together make
  // 127.
  SetWardensSources("BonusForSpy", {1, 2, 4, 8, 16, 32, 64});
  SetWardensSources("BonusForCostCPAdvisor", {1, 1, 1, 1, 1, 1, -10});
  SetWardensSources("BonusForCostCPMainBase", {0, 0, 0, 0, 0, 0, 2});
  SetWardensSources("Recruit-Veteran", {0, 1, 0, 0, 0, 3, 0});
  SetWardensSources("BonusRangeForAtackers", {1, 0, 0, 0, 0, 0, 1});
  SetWardensSources("BonusDamagePVMForDefenders", {0, 0, 5, 0, 0, 0, 0});
  // Clears what the sample itself gives for these keys, so that the expected zeros below are
  // exact.
  for (const char* key : {"Recruit-Master", "BonusDamagePVPForDefenders", "BonusRangeForDefenders",
                          "BonusDamagePVPForAtackers", "BonusDamagePVMForAtackers"})
    SetWardensSources(key, {0, 0, 0, 0, 0, 0, 0});
  // With five branches to a level, level 4 branch 2 is rule 3 * 5 + 2 = 17. It gets no spy bonus,
  // so the change of rule at the end takes away exactly the 64 of the seventh source.
  Sample.SetKey(":active:\\rules.ini", "Rule-17", "BonusForSpy", "0");
  NewGame();
  EXPECT_EQ(Wardens().BonusSpy(), 127);
  Wardens().AddUpgrade("scouting");
  EXPECT_EQ(Wardens().BonusSpy(), 137);
  // The seven sources sum to 6 - 10 = -4; the 3 is added from outside them.
  EXPECT_EQ(Wardens().GetCostCPAdvisor(), -4 + 3);
  EXPECT_EQ(Wardens().GetCostChangeMainBase(), 4 + 2);
  EXPECT_EQ(Wardens().BonusRecruitGrowth(TTypeRecruit::trVeteran), 4);
  EXPECT_EQ(Wardens().BonusRecruitGrowth(TTypeRecruit::trMaster), 0);
  // The three numbers are range, PVP and PVM. The range of 2 is made of the first and the seventh
  // source, 1 each.
  EXPECT_EQ(Wardens().GetBonusForAtackers(), (TBattleBonuses{2, 0, 0}));
  EXPECT_EQ(Wardens().GetBonusForDefenders(), (TBattleBonuses{0, 0, 5}));
  // Another rule branch brings another rule's bonus.
  Wardens().SetRule(4, 2);
  EXPECT_EQ(Wardens().BonusSpy(), 137 - 64);
}

TEST_F(FractionRulesTest, TheShareLostWithTheMainBaseStaysAPercentage) {
  struct TCase {
    std::int32_t Bonus;
    std::int32_t Percent;
  };
  // The bonus of 5 giving 35 shows a basic share of 30. So 90 would make 120 and is cut to 100,
  // and -50 would make -20 and is raised to 0.
  for (const TCase& c : {TCase{90, 100}, TCase{-50, 0}, TCase{5, 35}}) {
    SetWardensSources("BonusPercentLostResources", {c.Bonus, 0, 0, 0, 0, 0, 0});
    // The scenario is loaded again in each round, so that the bonus just written is read.
    LoadScenario();
    NewGame();
    EXPECT_EQ(Wardens().GetPercentLostResources(), c.Percent) << c.Bonus;
  }
}

TEST_F(FractionRulesTest, LostResourcesRoundHalvesToEvenAndSpareLockedGoods) {
  SetWardensSources("BonusPercentLostResources", {0, 0, 0, 0, 0, 0, 0});
  // With the bonuses at 0 exactly half is lost. Scrap loses 2 of 5 (2.5 goes to the even 2),
  // carbine 2 of 3 (1.5 goes to 2) and medic 1 of 2. The single pipegun gives 0.5, which rounds to
  // 0, so it does not appear in the result at all.
  SetConstant("BasedPercentLostResources", "50");
  NewGame();
  EmptyStock();
  for (const auto& [good, count] : std::vector<std::pair<std::string, std::int32_t>>{
           {"scrap", 5}, {"pipegun", 1}, {"hightarts", 5}, {"carbine", 3}, {"medic", 2}})
    Wardens().AddStock(good, count);
  const TStockDictionary lost = Wardens().ProcessLostResources();
  std::vector<std::pair<std::string, std::int32_t>> taken;
  for (const auto& [good, count] : lost) taken.emplace_back(good, count);
  // In stock order, which is the goods order of the scenario.
  std::vector<std::pair<std::string, std::int32_t>> expected;
  // The expected list is put together by walking the stock, so the test does not depend on the
  // order in which the sample lists its goods.
  for (const auto& [good, count] : Wardens().Stock())
    for (const auto& [name, amount] :
         std::vector<std::pair<std::string, std::int32_t>>{{"scrap", 2}, {"carbine", 2}, {"medic", 1}})
      if (SameText(good, name)) expected.emplace_back(good, amount);
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(Wardens().GetStock("scrap"), 3);
  EXPECT_EQ(Wardens().GetStock("carbine"), 1);
  EXPECT_EQ(Wardens().GetStock("pipegun"), 1);
  EXPECT_EQ(Wardens().GetStock("hightarts"), 5);  // locked for the wardens
}

TEST_F(FractionRulesTest, EnemiesCountPlainAndAlwaysWars) {
  NewGame();
  // Makes everyone neutral first, because wars from the start of the game would be counted as
  // well.
  for (std::int32_t i = 0; i < G().GetFractionsCount(); ++i)
    if (G().GetFractionData(i) != &Wardens())
      Wardens().SetDiplomaticStatus(*G().GetFractionData(i), TDiplomacyStatus::dsNeutral);
  EXPECT_EQ(Wardens().GetEnemysCount(), 0);
  Wardens().SetDiplomaticStatus(F("drifters"), TDiplomacyStatus::dsWar);
  Wardens().SetDiplomaticStatus(F("Mutants"), TDiplomacyStatus::dsAlwaysWar);
  Wardens().SetDiplomaticStatus(F("ashen"), TDiplomacyStatus::dsAlwaysAlly);
  // The plain war and the lasting war count; the lasting alliance does not.
  EXPECT_EQ(Wardens().GetEnemysCount(), 2);
  // The statuses towards the living others, in index order.
  G().ActualizeLiveStatuses();
  const std::vector<TFractionDiplomacyStatus> statuses = Wardens().GetAllDiplomaticStatuses();
  // Starts below the first index, so the strict comparison in the loop proves both rising order
  // and the absence of duplicates.
  std::int32_t last = -1;
  for (const TFractionDiplomacyStatus& status : statuses) {
    EXPECT_GT(status.OtherFraction, last);
    last = status.OtherFraction;
    EXPECT_NE(status.OtherFraction, Wardens().FractionIndex());
    EXPECT_TRUE(G().GetFractionData(status.OtherFraction)->IsAlive());
    EXPECT_EQ(status.Status, G().GetDiplomaticStatus(Wardens().FractionIndex(), status.OtherFraction));
  }
  // With an empty list the loop above would check nothing and still pass.
  EXPECT_FALSE(statuses.empty());
}

TEST_F(FractionRulesTest, AUnitCostsItsGoodsAndItsRank) {
  Sample.SetKey(":active:\\goods\\railcaster.ini", "main", "Cost", "10");
  Sample.SetKey(":active:\\goods\\exoframe.ini", "main", "Cost", "5");
  SetConstant("UnitCostModificator", "3");
  NewGame();
  // The sum below holds only if the master's template carries the weapon whose price was set
  // above.
  ASSERT_EQ(Wardens().UnitTemplates(TTypeRecruit::trMaster).Weapon, "railcaster");
  // 10 for the railcaster, 5 for the exoframe and the modifier 3 times the master's rank 4 make
  // 27.
  EXPECT_EQ(Wardens().GetCostOfUnit(TTypeRecruit::trMaster), 10 + 5 + 3 * 4);
}

TEST_F(FractionRulesTest, ChangingPeopleBeliefsAndRulesExchangesTheirLimits) {
  NewGame();
  // Counts how often the AI profile is handed over and passes the call on, so that AI() still
  // returns the profile set.
  struct TKnown : TFractionKnownData {
    using TFractionKnownData::TFractionKnownData;
    void SetAIInfo(const TFractionAIInfo* AValue) override {
      ++Calls;
      TFractionKnownData::SetAIInfo(AValue);
    }
    std::int32_t Calls = 0;
  };
  auto known = std::make_unique<TKnown>(&Wardens());
  // Keep the raw pointer before the move; afterwards the fraction owns the object and known is
  // empty.
  TKnown* seen = known.get();
  Wardens().SetKnownData(std::move(known));
  EXPECT_EQ(seen->AI(), Wardens().Info().GetAI(Wardens().Ideology()));
  const TIdeologyInfo* science = Scenario->GetIdeologyByName("science");
  const std::int32_t commands = Wardens().CommandsLimit();
  const std::int32_t orderLimit = Wardens().Ideology()->FullBonuses().CommandsLimit;
  Wardens().SetIdeology(science);
  // The old ideology's limit goes out and the new one's comes in; without the subtraction the
  // limit would grow with each change of ideology.
  EXPECT_EQ(Wardens().CommandsLimit(), commands - orderLimit + science->FullBonuses().CommandsLimit);
  // One call came from SetKnownData, the second from the change of ideology.
  EXPECT_EQ(seen->Calls, 2);
  EXPECT_EQ(seen->AI(), Wardens().Info().GetAI(science));
  EXPECT_EQ(Wardens().GroupTrader(), "wardens-science");

  // Branch 1 of level 1 forbids attacks from neutral enclaves for the wardens; branch 2 not.
  EXPECT_FALSE(Wardens().IsEnabledAttackingFrom(TZonePosition::zpNeutralEnclave));
  Wardens().SetRule(1, 2);
  EXPECT_TRUE(Wardens().IsEnabledAttackingFrom(TZonePosition::zpNeutralEnclave));
  EXPECT_EQ(Wardens().Rules(1), 2);
  // Levels run from 1 to 4 and branches from 1 to 5; anything else raises.
  EXPECT_THROW(Wardens().SetRule(5, 1), ERangeError);
  EXPECT_THROW(Wardens().SetRule(1, 6), ERangeError);
  EXPECT_THROW(Wardens().Rules(0), ERangeError);

  const TLeaderInfo* other = Scenario->GetLeaderByName("marshal_oona");
  // Read again here, since the ideology and a rule have changed since the first reading. The old
  // leader's share must also be noted before SetLeader replaces the leader.
  const std::int32_t before = Wardens().CommandsLimit();
  const std::int32_t vey = Wardens().Leader()->FullBonuses().CommandsLimit;
  Wardens().SetLeader(other);
  EXPECT_EQ(Wardens().CommandsLimit(), before - vey + other->FullBonuses().CommandsLimit);
}

TEST_F(FractionRulesTest, DescriptionsListTheNonZeroBonusesInTheirOrder) {
  AddText("[Common_Strings].StatsHint1", "spy %d");
  AddText("[Common_Strings].StatsHint4", "attack pvp %d");
  AddText("[Common_Strings].StatsHint18", "commands %d");
  AddText("[Common_Strings].StatsHint35", "lost %d");
  AddText("[Common_Strings].StatsHint10", "%s grow %d");
  AddText("[Common_Strings].StatsHint17", "%s limit %d");
  AddText("[Common_Strings].StatsHint26", "after %s");
  AddText("[Common_Strings].StatsHint27", "full search");
  AddText("[Common_Strings].StatsHint36", "main: %s");
  AddText("[Common_Strings].RuleEnclave1", "expeditions");
  AddText("[Common_Strings].RuleEnclave4", "attacks");
  AddText("[Rules.Rule-1].Name", "Order first");
  AddText("[Buildings.workshop].Desc", "Tools");
  AddText("[Common_Strings].StatsHintWorkShop", "workshop");
  Sample.SetKey(":active:\\Groups\\wardens.ini", ":Main", "RulesBranchWithDisabledAutoSearchForMainEnclave", "1");
  Sample.SetKey(":active:\\Groups\\wardens.ini", ":Main", "RulesBranchWithDisabledAttackingFromForMainEnclave", "1");
  // These restrictions name branch 2, so they must not appear in the description of a branch 1
  // rule below.
  for (const char* key :
       {"RulesBranchWithDisabledAutoSearchForEnemyEnclave", "RulesBranchWithDisabledBuildingForEnemyEnclave",
        "RulesBranchWithDisabledRecrutingForSemiEnclave", "RulesBranchWithDisabledAttackingFromForNeutralEnclave"})
    Sample.SetKey(":active:\\Groups\\wardens.ini", ":Main", key, "2");
  SetConstant("MaxAutoArtsNameRule", "1");
  NewGame();
  // The fields are filled in another order than the one expected: commands are set first, but the
  // text starts with the spy bonus. Fields left at 0 produce no part, and the parts are joined
  // with the given separator.
  TBonusesList list;
  list.Commands = 2;
  list.SpyBonus = 3;
  list.BonusPercentLostResources = -5;
  list.BonusForAtackers().PVP = 1;
  list.Recruits[TTypeRecruit::trNovice] = 1;
  list.RecruitsLimit[TTypeRecruit::trMaster] = 4;
  const std::string novice = Wardens().UnitTemplates(TTypeRecruit::trNovice).Title;
  const std::string master = Wardens().UnitTemplates(TTypeRecruit::trMaster).Title;
  EXPECT_EQ(Wardens().GenerateDescription(list, "|"),
            "spy 3|attack pvp 1|commands 2|lost -5|" + novice + " grow 1|" + master + " limit 4");
  EXPECT_EQ(Wardens().GenerateDescription(TBonusesList{}, "|"), "");

  const TRuleInfo& first = Scenario->Rules().Rule(1, 1);
  const std::string ruleBonuses = Wardens().GenerateDescription(first.FullBonuses(), "|");
  // The parts of a rule's text are separated by a carriage return: its bonuses, then what its
  // branch may not do in the main enclave, then the search line, which belongs to the rule named
  // by MaxAutoArtsNameRule.
  EXPECT_EQ(Wardens().GenerateDescription(first, "|"), ruleBonuses + "\rmain: expeditions, attacks\rfull search");
  // The rule of level 2 names the rule that comes before it. Though it is on branch 1 too, the
  // enclave and search lines are not repeated for it.
  const TRuleInfo& second = Scenario->Rules().Rule(2, 1);
  EXPECT_EQ(Wardens().GenerateDescription(second, "|"),
            "after Order first\r" + Wardens().GenerateDescription(second.FullBonuses(), "|"));

  const TBuildInfo& workshop = *Scenario->GetBuildByName("workshop");
  ASSERT_EQ(workshop.BuildBonus(), TBuildBonus::bbWorkShop);
  // The sample's workshop has no bonuses: its line names it alone.
  ASSERT_EQ(Wardens().GenerateDescription(workshop.FullBonuses(), "|"), "");
  // With no bonuses to list, the line after the building's description holds only the name of its
  // special effect, without a separator.
  EXPECT_EQ(Wardens().GenerateDescription(workshop, "|"), "Tools\rworkshop");
}

}  // namespace
