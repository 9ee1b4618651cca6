// The actions on zones in a local game of the small sample (fractions: 0 wardens, the player,
// in zones 1 (main base) and 6; 1 drifters; 2 ashen, a computer fraction at war with the
// wardens, in zones 5 and 9; 3 Mutants in zones 2, 4, 7 and 10): what each refuses and why,
// what an applied action leaves in the zones and the stock, and its log line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "tests/UnitsGameLogic/ActionFixture.h"

namespace {

using R = TFractionResources;
using enum TTypeRecruit;

// Upgrades of the tests: lower the costs of moves and battles, of mutant fights and of spies.
const std::tuple<std::string, std::string, std::string> kZoneActionUpgrades[] = {
    {"marchdrill", "DownCountCRForMoveAndBattle", "5"},
    {"cleanser", "DownCountCRForKillMutants", "5"},
    {"spyschool", "DownCountCRForReconnaissance", "2"},
};

// Fixture shared by the tests below. A derived constructor fills FConstantKeys, PrepareScenario
// writes those keys into the scenario files, and SetUp then gives the wardens round sums, so that
// a test can state a cost as a plain difference, such as 10 - 2 = 8.
class ZoneActionTest : public ActionFixture {
protected:
  // Works on the scenario's files, not on loaded data, so whatever it writes has to be there
  // before the scenario is read. A test body that needs other constants cannot set them here and
  // needs a derived fixture.
  void PrepareScenario() override {
    // The name becomes both the file name and the name the tests pass to AddUpgrade, so renaming a
    // row means changing the tests that add it.
    for (const auto& [name, type, bonus] : kZoneActionUpgrades)
      Write(Scenario("upgrades/" + name + ".ini"), "[main]\nType=" + type +
                                                       "\nLogo-NonActive=gfx\\upgrades\\x.png\nCost_Money=1\n"
                                                       "Cost_Comands=1\nBonus=" + bonus + "\n");
    // A building that needs an upgrade and two scrap.
    Write(Scenario("buildings/radiomast.ini"),
          "[main]\nLogo-NonActive=gfx\\buildings\\x.png\nNeed-UpgradeIndex=scouting\nCost-Money=10\n"
          "Cost-Comands=1\nCost-Custom=2\nCustom-Resource=scrap\n");
    // An empty list leaves the sample's constants as they are, which is why tests on the plain
    // fixture see its base values.
    for (const auto& [key, value] : FConstantKeys) SetKey(Scenario("settings.ini"), "Main", key, value);
    // The wardens' first doctrine branch forbids searching in enemy enclaves too.
    SetKey(Scenario("groups/wardens.ini"), ":Main", "RulesBranchWithDisabledManualSearchForEnemyEnclave", "1");
  }
  // The base SetUp has to come first, because Wardens() needs a running game. The 1000 money and
  // 10 command points are the starting sums behind later expectations such as 990 and 9.
  void SetUp() override {
    ActionFixture::SetUp();
    Change([&](TGameData&) {
      Wardens()->SetResources(R::frMoney, 1000);
      Wardens()->SetResources(R::frCommands, 10);
    });
  }
  // AFormat needs two %s, filled in this order: the zone's own title, then the title of its
  // location.
  std::string ZoneLine(const std::string& AFormat, std::int32_t AZone) {
    return Format(AFormat, Zone(AZone)->ZoneInfo().Title(), Zone(AZone)->ZoneInfo().Location()->Title());
  }

  // Must be filled in the constructor of a derived fixture: gtest calls SetUp after construction
  // and before the test body, so a value set in the body comes too late for PrepareScenario.
  std::vector<std::pair<std::string, std::string>> FConstantKeys;  // scenario constants to change
};

// --- the artefact search -----------------------------------------------------------------

// Searches always succeed and, in a quiet zone, never kill.
class SearchTest : public ZoneActionTest {
protected:
  SearchTest() { FConstantKeys = {{"BasedChanceForSearchArts", "100"}, {"BasedChanceOfDethForSearchArts", "0"}}; }
  // A search of the wardens' zone 6 (common and rare artefacts) by a unit of ARank in its
  // template's equipment.
  std::unique_ptr<TSearchArtifactsBase> Search(TTypeRecruit ARank = trNovice) {
    // The event is only prepared here; the caller may still change its zone, rank or equipment
    // before passing it to Check or Apply.
    auto search = Make<TSearchArtifactsBase>();
    search->SetZone(Zone(6));
    search->SetUnitRank(ARank);
    const TScenarioInfo& scenario = TGameEngine::RunningScenario();
    // Taking the armour and weapon from the rank's own template makes the choice equal to what the
    // unit already has. Tests that want an exchange of items override one of them afterwards.
    search->SetArmor(scenario.GetGoodsByName(Wardens()->UnitTemplates(ARank).Armor));
    search->SetWeapon(scenario.GetGoodsByName(Wardens()->UnitTemplates(ARank).Weapon));
    return search;
  }
};

// One row for SplitFinds: the kinds a zone holds, the number drawn and the resulting counts in the
// order low, medium, high.
struct TSplitCase {
  TArtifactTypes Kinds;
  // Counts from zero: if the zone has any kind, Choice + 1 artefacts are shared out, so 0 still
  // means one find.
  std::int32_t Choice;
  TSearchArtifactsBase::TFound Found;
};

// The finds are dealt out in turn, starting from the lowest kind present, so the lower kinds take
// what does not divide evenly. Choice 4 means 5 finds: three kinds get 2, 2 and 1, while medium
// and high alone get 3 and 2.
TEST(SearchFinds, ShareTheAmountDrawnAmongTheZonesKinds) {
  using enum TArtifactType;
  // The empty set comes first because it is the exception: with no kind to take them, the finds
  // vanish whatever the choice is.
  const TSplitCase cases[] = {
      {{}, 3, {0, 0, 0}},
      {{atMedium}, 2, {0, 3, 0}},
      {{atLow, atMedium}, 2, {2, 1, 0}},  // n = 3: the first kind takes the odd one
      {{atLow, atMedium}, 3, {2, 2, 0}},
      {{atLow, atHigh}, 0, {1, 0, 0}},
      {{atMedium, atHigh}, 4, {0, 3, 2}},
      {{atLow, atMedium, atHigh}, 0, {1, 0, 0}},
      {{atLow, atMedium, atHigh}, 1, {1, 1, 0}},
      {{atLow, atMedium, atHigh}, 2, {1, 1, 1}},
      {{atLow, atMedium, atHigh}, 3, {2, 1, 1}},
      {{atLow, atMedium, atHigh}, 4, {2, 2, 1}},  // five days or more find at most this
  };
  // The message carries the bits of the set and the choice, which together identify the failing
  // row, since the rows have no names.
  for (const TSplitCase& c : cases)
    EXPECT_EQ(TSearchArtifactsBase::SplitFinds(c.Kinds, c.Choice), c.Found) << c.Kinds.Bits() << " " << c.Choice;
}

// The yield depends on the days since the zone's last search. On day 1 with the last search on day
// 0 the gap is 1 and gives one artefact; the first search moves the mark to day 1, so the second
// sees a gap of 0.
TEST_F(SearchTest, TheDayAfterTheLastSearchFindsOneArtefactAndTheSameDayNothing) {
  // These two assertions fix the gap of one day that the expected find rests on; with another
  // starting day the counts below would mean nothing.
  ASSERT_EQ(Zone(6)->LastArtifactSearch(), 0);
  ASSERT_EQ(Game().CurrentStep(), 1);
  Apply(Search(trSkilled));
  TSearchArtifactsBase* first = Last<TSearchArtifactsBase>();
  // Zone 6 holds two kinds, and a single find goes to the lower one, hence one low artefact and no
  // medium one.
  EXPECT_EQ(first->Found(), (TSearchArtifactsBase::TFound{1, 0, 0}));
  EXPECT_FALSE(first->IsDead());
  EXPECT_EQ(Wardens()->GetStock("LowArts"), 1);
  // The mark takes the current day, not the old mark plus one. This is what empties the zone for
  // the rest of the day.
  EXPECT_EQ(Zone(6)->LastArtifactSearch(), 1);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 8) << "a skilled unit costs 2";
  EXPECT_EQ(first->GetMessage(), ZoneLine("The search at %s (%s) found something.", 6));
  EXPECT_EQ(first->GetColor(), 0xFFFFFF);

  Apply(Search(trSkilled));
  EXPECT_EQ(Last<TSearchArtifactsBase>()->Found(), (TSearchArtifactsBase::TFound{0, 0, 0}));
  EXPECT_EQ(Wardens()->GetStock("LowArts"), 1);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 6) << "the empty search still costs";
  EXPECT_EQ(Last<TSearchArtifactsBase>()->GetMessage(), ZoneLine("The search at %s (%s) found nothing.", 6));
}

// The zone keeps its mark at 0 although the current day is 1: a unit's search in a zone with no
// artefact kinds does not count as a search. The message also differs from that of a search that
// merely found nothing.
TEST_F(SearchTest, AZoneWithoutArtefactsFindsNothingAndKeepsItsDay) {
  auto search = Search();
  search->SetZone(Zone(1));
  Apply(std::move(search));
  EXPECT_EQ(Last<TSearchArtifactsBase>()->Found(), (TSearchArtifactsBase::TFound{0, 0, 0}));
  EXPECT_EQ(Zone(1)->LastArtifactSearch(), 0);
  EXPECT_EQ(Last<TSearchArtifactsBase>()->GetMessage(), ZoneLine("There is nothing to find at %s (%s).", 1));
}

TEST_F(SearchTest, AUnitLostInADangerousZoneGivesBackItsOwnItemsAndLosesTheChosenOnes) {
  // The danger is 20 mutants plus 100 percent activity, 120 in all. It has to stay high enough
  // after the protection is taken off that the unit's death does not hang on a random draw.
  Change([&](TGameData&) {
    Zone(6)->SetMutants({20, 0, 0, 0});
    Zone(6)->SetActiveMutantsPercent(100);
  });
  auto search = Search();
  search->SetArmor(TGameEngine::RunningScenario().GetGoodsByName("scalevest"));  // not a novice's own
  // Both stocks are read before Apply, since the exchange of armour happens while the action is
  // applied: the chosen vest leaves the stock and the novice's own coat enters it.
  const std::int32_t vests = Wardens()->GetStock("scalevest"), coats = Wardens()->GetStock("paddedcoat");
  Apply(std::move(search));
  TSearchArtifactsBase* lost = Last<TSearchArtifactsBase>();
  EXPECT_TRUE(lost->IsDead());
  EXPECT_EQ(lost->ZoneChanceOfDeath(), 120);
  // Zone 6 starts with three novices, so the loss of one leaves two. The event keeps this count
  // itself, and it has to agree with the zone's troops on the next line.
  EXPECT_EQ(lost->ZoneInfo()[trNovice], 2);
  EXPECT_EQ(Zone(6)->Troops()[trNovice], 2);
  // The vest came out of the stock and is lost with its wearer, while the coat it replaced was
  // never worn on the search and goes back to the stock.
  EXPECT_EQ(Wardens()->GetStock("scalevest"), vests - 1);
  EXPECT_EQ(Wardens()->GetStock("paddedcoat"), coats + 1);
  EXPECT_EQ(Wardens()->GetStock("carbine"), 8) << "the weapon was the novice's own";
  // A search whose unit dies does not move the mark, so the days already gathered still count for
  // the next one.
  EXPECT_EQ(Zone(6)->LastArtifactSearch(), 0);
  EXPECT_EQ(lost->GetColor(), 0x0045FF);
  EXPECT_EQ(lost->GetMessage(), Format("At %s (%s) the %s did not come back.", Zone(6)->ZoneInfo().Title(),
                                       Zone(6)->ZoneInfo().Location()->Title(), std::string("Conscript")));
}

// One row of the death chance: the danger of the zone, the unit that goes there and the chance in
// percent that remains.
struct TDeathCase {
  std::int32_t Danger;  // mutants plus activity
  TTypeRecruit Rank;
  std::string Armor, Weapon;
  std::int32_t Chance;
};

// The sample's base chance of death is 5.
TEST_F(ZoneActionTest, TheChanceOfDeathIsTheDangerLessTheProtectionWithinItsFloorAnd100) {
  // The rows cover no danger, a plain subtraction, the floor and the cap. In the second,
  // protection of 1 + 2 + 3 = 6 turns 50 into 44; in the last, 300 is still over 100 after
  // protection and is cut to 100.
  const TDeathCase cases[] = {
      {0, trNovice, "paddedcoat", "pipegun", 5},
      {50, trNovice, "paddedcoat", "pipegun", 44},    // 50 - (1 + 2 + 3)
      {10, trMaster, "scalevest", "carbine", 5},      // the best equipment stops at the floor
      {300, trSkilled, "scalevest", "carbine", 100},
  };
  for (const TDeathCase& c : cases) {
    Change([&](TGameData&) {
      Zone(6)->SetMutants({c.Danger, 0, 0, 0});
      // With the activity at zero the danger equals the number of mutants, so c.Danger can be
      // compared directly with ZoneChanceOfDeath.
      Zone(6)->SetActiveMutantsPercent(0);
    });
    auto search = Make<TSearchArtifactsBase>();
    search->SetZone(Zone(6));
    search->SetUnitRank(c.Rank);
    search->SetArmor(TGameEngine::RunningScenario().GetGoodsByName(c.Armor));
    search->SetWeapon(TGameEngine::RunningScenario().GetGoodsByName(c.Weapon));
    // The lock lasts to the end of the loop body, so it is released before the next row's Change
    // alters the game.
    TLobbyReadLock lock(Lobby());
    // The search is never applied here, so PostProcess is called by hand to work out the zone's
    // danger, which the two expectations then read.
    search->PostProcess();
    EXPECT_EQ(search->ZoneChanceOfDeath(), c.Danger) << c.Danger;
    EXPECT_EQ(search->GetChanceOfDeath(), c.Chance) << c.Danger;
  }
}

// The reasons are joined with \r in a fixed order: the zone, the command points, the equipment,
// then the unit. The comparison is on the whole text, so changing the order of the checks breaks
// this test.
TEST_F(SearchTest, AManualSearchIsRefusedWithEveryReasonInOrder) {
  Change([&](TGameData&) {
    Wardens()->SetResources(R::frCommands, 3);
    Wardens()->TakeStock("carbine", Wardens()->GetStock("carbine"));
  });
  auto search = Search(trMaster);  // zone 6 holds no master, who costs 4
  search->SetWeapon(TGameEngine::RunningScenario().GetGoodsByName("claws"));
  // Three points do not cover the master's 4, the stock has no claws, and the zone has no master:
  // three independent reasons, all reported together.
  EXPECT_EQ(Check(*search), kNoCommands + "\rNot enough: Claws.\r" + kNoElites);
  // Without a main base zone 6 lies in an enemy enclave.
  Change([&](TGameData&) { Wardens()->SetMainZone(nullptr); });
  // With no weapon chosen, the missing choice takes the place of the shortage of claws in the
  // list.
  search->SetWeapon(nullptr);
  EXPECT_EQ(Check(*search), "Searching is forbidden in this zone.\r" + kNoCommands +
                                "\rChoose the armour and the weapon of the searching unit.\r" + kNoElites);
}

TEST_F(SearchTest, OnlyAComputerFractionSearchesWithoutAUnit) {
  auto forged = Search();
  // The wardens are played by a person, so setting the flag on their event must not let them skip
  // the unit and its costs.
  forged->SetIsAIAction(true);
  EXPECT_EQ(Check(*forged), "Only a computer fraction searches without a unit.");

  // The ashen are played by no slot; their zone 9 holds common artefacts, untouched for 12 days.
  Change([&](TGameData& AGame) {
    // Eleven steps lead from day 1 to day 12. The searched zones still have their mark at 0, so
    // the gap is 12 days.
    for (std::int32_t day = AGame.CurrentStep(); day < 12; ++day) AGame.GoToNextStep();
  });
  auto search = Make<TSearchArtifactsBase>();
  search->SetEventCreator(Fraction(kAshen));
  search->SetZone(Zone(9));
  search->SetIsAIAction(true);
  // Read after the days have passed, so that anything those steps do to the command points stays
  // out of the comparison.
  const std::int32_t commands = Resource(kAshen, R::frCommands);
  Apply(std::move(search));
  TSearchArtifactsBase* found = Last<TSearchArtifactsBase>();
  // Twelve days give twelve artefacts: the computer's search is not held to the five finds at
  // which a unit's search stops.
  EXPECT_EQ(found->Found(), (TSearchArtifactsBase::TFound{12, 0, 0}));
  EXPECT_EQ(Fraction(kAshen)->GetStock("LowArts"), 12);
  EXPECT_EQ(Zone(9)->LastArtifactSearch(), 12);
  EXPECT_EQ(Resource(kAshen, R::frCommands), commands) << "a computer's search costs nothing";
  EXPECT_EQ(found->GetMessage(), Format("Expedition: %s x %s found at %s (%s).", std::string("12"),
                                        std::string("Common artefacts"), Zone(9)->ZoneInfo().Title(),
                                        Zone(9)->ZoneInfo().Location()->Title()));

  auto empty = Make<TSearchArtifactsBase>();
  empty->SetEventCreator(Fraction(kAshen));
  empty->SetZone(Zone(5));
  empty->SetIsAIAction(true);
  Apply(std::move(empty));
  EXPECT_EQ(Last<TSearchArtifactsBase>()->GetMessage(), ZoneLine("There is nothing to find at %s (%s).", 5));
  // Unlike a unit's search, the computer's search moves the mark to the current day even where the
  // zone has nothing to find.
  EXPECT_EQ(Zone(5)->LastArtifactSearch(), 12);
}

// --- spying ------------------------------------------------------------------------------

struct TSpyCostCase {
  const char* Name;
  TTypeRecruit Rank;
  std::vector<std::string> Upgrades;
  std::string Advisor;
  std::int32_t Rule2;  // branch of the second doctrine level
  std::int32_t Commands, Money;
};

TEST_F(ZoneActionTest, ASpysCommandPointsAreTheRankDividedByTheUpgradeBonusPlusThePriceBonusAtLeastOne) {
  // Mira and the doctrine 7 (level 2, branch 2) each take a command point off a spy.
  const TSpyCostCase cases[] = {
      {"NoBonusDividesByOne", trNovice, {}, "hale", 1, 1, 50},
      {"Master", trMaster, {}, "hale", 1, 4, 200},
      {"UpgradeDivides", trMaster, {"spyschool"}, "hale", 1, 2, 200},
      {"ZeroCostsOne", trNovice, {}, "mira", 1, 1, 50},
      {"NegativeCostsOne", trNovice, {}, "mira", 2, 1, 50},
      {"PriceBonusSubtracts", trVeteran, {}, "mira", 2, 1, 150},
  };
  for (const TSpyCostCase& c : cases) {
    Change([&](TGameData&) {
      for (const std::string& upgrade : c.Upgrades) Wardens()->AddUpgrade(upgrade);
      Wardens()->SetAdvisor(TGameEngine::RunningScenario().GetAdvisorByName(c.Advisor));
      Wardens()->SetRule(2, c.Rule2);
    });
    auto spy = Make<TSpyEventBase>();
    spy->SetZone(Zone(5));
    spy->SetSpyUnit(c.Rank);
    // The two getters work the price out from the current state of the game, so they are read
    // under the lock, once Change has finished.
    TLobbyReadLock lock(Lobby());
    EXPECT_EQ(spy->GetCommand(), c.Commands) << c.Name;
    EXPECT_EQ(spy->GetMoney(), c.Money) << c.Name;
  }
}

TEST_F(ZoneActionTest, ASuccessfulSpySeesTheTroopsAndPays) {
  Change([&](TGameData&) {
    // One short of both prices, 100 money and 2 command points, so that both reasons appear. A
    // spy's refusal names the money first, whereas building names the command points first.
    Wardens()->SetResources(R::frMoney, 99);
    Wardens()->SetResources(R::frCommands, 1);
  });
  auto spy = Make<TSpyEventBase>();  // a regular costs 100 and 2 command points
  spy->SetZone(Zone(5));
  spy->SetSpyUnit(trSkilled);
  EXPECT_EQ(Check(*spy), kNoMoney + "\r" + kNoCommands);
  Change([&](TGameData&) {
    Wardens()->SetResources(R::frMoney, 150);
    Wardens()->SetResources(R::frCommands, 5);
  });
  Apply(std::move(spy));
  TSpyEventBase* seen = Last<TSpyEventBase>();
  // Two steps of 60 make 120, which is capped at 100. The success is therefore certain and the
  // test does not depend on luck.
  EXPECT_EQ(seen->Chance(), 100) << "two steps of 60 percent";
  EXPECT_TRUE(seen->GoodLuck());
  // The troops of zone 5 by rank, from novice to master: the spy reports exact counts.
  EXPECT_EQ(seen->SpyData(), (std::array<std::int32_t, 4>{8, 3, 1, 0}));
  EXPECT_EQ(Resource(kWardens, R::frMoney), 50);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 3);
  EXPECT_FALSE(seen->Tech());
  EXPECT_EQ(seen->GetDetailLevel(), 1);
  EXPECT_EQ(seen->GetMessage(), ZoneLine("Our spies returned from %s (%s).", 5));
}

// --- fighting the mutants ----------------------------------------------------------------

struct TClearCase {
  const char* Name;
  std::int32_t Sent, Crawlers, Supplies;
  TBattleFinal Result;
  std::int32_t Survivors;
  // A victory takes 50 off the activity, a draw 10 and a defeat 5, so even a lost fight lowers it
  // a little.
  std::int32_t Activity;  // after, from 60
};

// gtest builds a new fixture for each value, so one battle's losses and booty do not reach the
// next, unlike the rows of a loop inside one test.
class ClearZoneTest : public ZoneActionTest, public testing::WithParamInterface<TClearCase> {};

TEST_P(ClearZoneTest, AppliesTheBattleAndLowersTheActivityByItsOutcome) {
  const TClearCase& c = GetParam();
  Change([&](TGameData&) {
    Zone(6)->SetTroops({20, 0, 0, 0});
    Zone(6)->SetMutants({c.Crawlers, 0, 0, 0});
    Zone(6)->SetActiveMutantsPercent(60);
    Wardens()->SetResources(R::frSupplies, c.Supplies);
  });
  auto clear = Make<TClearZoneBase>();
  clear->SetZone(Zone(6));
  clear->SetUnitsCount({c.Sent, 0, 0, 0});
  // The medics and parts are compared as differences, so they have to be read before the battle
  // spends or adds any.
  const std::int32_t medics = Resource(kWardens, R::frMedic), parts = Wardens()->GetStock("LowParts");
  Apply(std::move(clear));
  TClearZoneBase* fight = Last<TClearZoneBase>();
  const TBattleResult& result = fight->BattleResult();
  EXPECT_EQ(result.BattleResult, c.Result);
  // In the result's arrays the index true is the attacking side, here the wardens, and false the
  // mutants.
  EXPECT_EQ(result.UnitsCount[true][trNovice], c.Survivors);
  EXPECT_EQ(fight->Mutants(), (TRecruits{c.Crawlers, 0, 0, 0}));
  EXPECT_EQ(fight->Cost(), 1);
  EXPECT_EQ(Zone(6)->ActiveMutantsPercent(), c.Activity);
  // The units sent leave the zone and the survivors come back: a draw gives 20 - 5 + 3 = 18, a
  // defeat 20 - 1 + 0 = 19.
  EXPECT_EQ(Zone(6)->Troops()[trNovice], 20 - c.Sent + result.UnitsCount[true][trNovice]) << "survivors return";
  EXPECT_EQ(Zone(6)->Mutants(), result.UnitsCount[false]);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(Resource(kWardens, R::frMedic), medics - result.Medic[true]);
  EXPECT_EQ(Resource(kWardens, R::frSupplies), c.Supplies - result.Supplies[true]);
  // The mutants' booty is parts: one brood gland a crawler killed.
  EXPECT_EQ(Wardens()->GetStock("LowParts"), parts + c.Crawlers - result.UnitsCount[false][trNovice]);
  EXPECT_EQ(fight->GetMessage(),
            "Mutant clearing. " + ZoneLine("Target: %s (%s), held by ", 6) + Wardens()->Info().Name() + ". " +
                (c.Result == TBattleFinal::brDraw      ? "It ended in a draw."
                 : c.Result == TBattleFinal::brVictory ? "The attackers won."
                                                       : "The attackers were beaten back."));
}

// Ten pipe guns (3 against mutants, range 2) kill a crawler (hide 3) before it fires. Without
// supplies they cannot fire: the crawlers (claws 5, fired all at once) alone shoot, one round;
// five padded coats (2 against mutants) hold 10, keep 2 units and a medic saves the wounded one.
INSTANTIATE_TEST_SUITE_P(Cases, ClearZoneTest,
                         testing::Values(TClearCase{"Victory", 10, 1, 100, TBattleFinal::brVictory, 10, 10},
                                         TClearCase{"Draw", 5, 1, 0, TBattleFinal::brDraw, 3, 50},
                                         TClearCase{"Defeat", 1, 3, 0, TBattleFinal::brDefeat, 0, 55}),
                         [](const testing::TestParamInfo<TClearCase>& AInfo) { return std::string(AInfo.param.Name); });

// Zone 6 has three novices, so sending four is refused. An empty selection gives a different
// reason, and in both cases the missing command points are named first.
TEST_F(ZoneActionTest, AMutantFightNeedsItsCostAndTroopsAndIsNeverPaidBack) {
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 0); });
  auto clear = Make<TClearZoneBase>();
  clear->SetZone(Zone(6));
  clear->SetUnitsCount({4, 1, 0, 0});
  EXPECT_EQ(Check(*clear), kNoCommands + "\r" + kNoRecruits);
  clear->SetUnitsCount({});
  EXPECT_EQ(Check(*clear), kNoCommands + "\rChoose at least one unit.");
  // The bonus of 5 is larger than the cost of 1. Without a floor at zero the fight would cost -4
  // and hand the wardens command points.
  Change([&](TGameData&) { Wardens()->AddUpgrade("cleanser"); });
  clear->SetUnitsCount({1, 0, 0, 0});
  EXPECT_EQ(Check(*clear), "") << "the upgrade lowers the cost of 1 to nothing, not below";
  {
    TLobbyReadLock lock(Lobby());
    EXPECT_EQ(clear->CalculateCost(), 0);
  }
  Apply(std::move(clear));
  EXPECT_EQ(Resource(kWardens, R::frCommands), 0);
}

// --- building and demolishing ------------------------------------------------------------

TEST_F(ZoneActionTest, BuildingIsRefusedWithEveryReasonInOrder) {
  const TScenarioInfo& scenario = TGameEngine::RunningScenario();
  const TBuildInfo* barracks = scenario.GetBuildByName("barracks");
  const TBuildInfo* press = scenario.GetBuildByName("scrappress");
  const TBuildInfo* mast = scenario.GetBuildByName("radiomast");
  auto build = Make<TMakeBuild>();
  build->SetZone(Zone(1));  // the main base holds barracks; its plain takes three buildings
  build->SetBuilding(barracks);
  EXPECT_EQ(Check(*build), "The zone already has Barracks.");
  build->SetBuilding(press);
  EXPECT_EQ(Check(*build), "First build: Workshop.");
  Change([&](TGameData&) {
    // The mast costs 10 money and 1 command point, so 9 and 0 are each just short. Both sums stay
    // that low for the last check of this test.
    Wardens()->SetResources(R::frMoney, 9);
    Wardens()->SetResources(R::frCommands, 0);
  });
  build->SetBuilding(mast);
  EXPECT_EQ(Check(*build), "First research: Scout training.\r" + kNoCommands + "\r" + kNoMoney +
                               "\rNot enough: Scrap metal.");
  // Zone 6 (ruins) holds two at most; without a main base it lies in an enemy enclave, where
  // the wardens' doctrine forbids building.
  Change([&](TGameData&) {
    // Calling MakeBuild on the zone itself goes round the action with its checks and costs; it
    // only fills the two places.
    Zone(6)->MakeBuild(barracks);
    Zone(6)->MakeBuild(scenario.GetBuildByName("watchtower"));
    Wardens()->SetMainZone(nullptr);
  });
  build->SetZone(Zone(6));
  build->SetBuilding(scenario.GetBuildByName("workshop"));
  EXPECT_EQ(Check(*build), "Building is forbidden in this zone.\rThere is no room for another building here.\r" +
                               kNoCommands + "\r" + kNoMoney);
}

TEST_F(ZoneActionTest, BuildingPaysItsCostsAndItsCustomResourceAndDemolishingItsOwn) {
  const TBuildInfo* mast = TGameEngine::RunningScenario().GetBuildByName("radiomast");
  Change([&](TGameData&) {
    // Meets the mast's Need-UpgradeIndex. Of the three scrap two are spent, so the 1 left shows
    // that the cost was taken once.
    Wardens()->AddUpgrade("scouting");
    Wardens()->AddStock("scrap", 3);
  });
  auto build = Make<TMakeBuild>();
  build->SetZone(Zone(6));
  build->SetBuilding(mast);
  Apply(std::move(build));
  EXPECT_TRUE(Zone(6)->HasBuilding(mast));
  EXPECT_EQ(Wardens()->GetStock("scrap"), 1);
  EXPECT_EQ(Resource(kWardens, R::frMoney), 990);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(Last<TMakeBuild>()->GetMessage(), "builds " + mast->Title() + " at " + Zone(6)->ZoneInfo().Title() + ".");
  EXPECT_EQ(Last<TMakeBuild>()->GetDetailLevel(), 4);

  auto demolish = Make<TDestroyBuild>();
  demolish->SetZone(Zone(6));
  demolish->SetBuilding(TGameEngine::RunningScenario().GetBuildByName("watchtower"));
  // The refused check leaves the event usable: the same object gets the right building next and is
  // applied.
  EXPECT_EQ(Check(*demolish), "The zone has no Watchtower.");
  demolish->SetBuilding(mast);
  Apply(std::move(demolish));
  EXPECT_FALSE(Zone(6)->HasBuilding(mast));
  EXPECT_EQ(Last<TDestroyBuild>()->GetMessage(),
            "demolishes " + mast->Title() + " at " + Zone(6)->ZoneInfo().Title() + ".");
}

// --- abandoning a zone and the main base ---------------------------------------------------

TEST_F(ZoneActionTest, TheMainBaseCannotBeAbandonedAnotherZoneReturnsItsEquipment) {
  auto leave = Make<TLeaveZoneBase>();
  leave->SetZone(Zone(1));
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 0); });
  EXPECT_EQ(Check(*leave), "The main base cannot be abandoned.\r" + kNoCommands);
  Change([&](TGameData&) {
    Wardens()->SetResources(R::frCommands, 4);
    // Three novices return three pipe guns and padded coats; one regular and two veterans together
    // return three carbines and scale vests. The four increases are equal although the ranks
    // differ.
    Zone(6)->SetTroops({3, 1, 2, 0});
  });
  const std::int32_t pipes = Wardens()->GetStock("pipegun"), coats = Wardens()->GetStock("paddedcoat");
  const std::int32_t carbines = Wardens()->GetStock("carbine"), vests = Wardens()->GetStock("scalevest");
  leave->SetZone(Zone(6));
  Apply(std::move(leave));
  // An abandoned zone does not stay without an owner: it passes to the mutants. Its troops are
  // dissolved, and just their equipment remains with the wardens.
  EXPECT_EQ(Zone(6)->Owner(), Fraction(kMutants));
  EXPECT_EQ(Zone(6)->Troops(), TRecruits{});
  EXPECT_EQ(Wardens()->GetStock("pipegun"), pipes + 3);
  EXPECT_EQ(Wardens()->GetStock("paddedcoat"), coats + 3);
  EXPECT_EQ(Wardens()->GetStock("carbine"), carbines + 3);
  EXPECT_EQ(Wardens()->GetStock("scalevest"), vests + 3);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 3);
  EXPECT_EQ(Last<TLeaveZoneBase>()->GetMessage(), ZoneLine("abandons %s (%s).", 6));
}

// The price depends on whether a main base exists at that moment. The first choice leaves the 1
// point untouched; the move back costs 3 - 1 = 2, so it is refused with 1 point and paid with 2.
TEST_F(ZoneActionTest, TheFirstMainBaseIsFreeMovingItCostsAndSomeZonesMayNotHoldIt) {
  Change([&](TGameData&) {
    Wardens()->SetMainZone(nullptr);
    Wardens()->SetResources(R::frCommands, 1);
  });
  auto first = Make<TSetMainZoneBase>();
  first->SetZone(Zone(6));
  Apply(std::move(first));
  EXPECT_EQ(Wardens()->MainZone(), Zone(6));
  EXPECT_EQ(Resource(kWardens, R::frCommands), 1);
  EXPECT_EQ(Last<TSetMainZoneBase>()->GetMessage(), ZoneLine("moves the main base to %s (%s).", 6));

  // The order ideology takes one point off the base price of 3.
  auto move = Make<TSetMainZoneBase>();
  move->SetZone(Zone(1));
  EXPECT_EQ(Check(*move), kNoCommands);
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 2); });
  Apply(std::move(move));
  EXPECT_EQ(Wardens()->MainZone(), Zone(1));
  EXPECT_EQ(Resource(kWardens, R::frCommands), 0);
}

class DisabledMainBaseTest : public ZoneActionTest {
protected:
  // Zone 6 is accepted as a main base in the test above, so this key alone causes the refusal.
  DisabledMainBaseTest() { FConstantKeys = {{"DisabledZonesForMainBase", "6"}}; }
};

TEST_F(DisabledMainBaseTest, AZoneTheScenarioForbidsIsRefused) {
  auto move = Make<TSetMainZoneBase>();
  move->SetZone(Zone(6));
  EXPECT_EQ(Check(*move), "A main base may not stand in this zone.");
}

// --- moving troops -----------------------------------------------------------------------

TEST_F(ZoneActionTest, AMoveToItselfIsRefusedWithThatReasonAlone) {
  // No command points and a negative troop count would each be a reason of their own. They are set
  // to show that the check stops at the identical zones.
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 0); });
  auto move = Make<TArmyMove>();
  move->SetFromZone(Zone(1));
  move->SetToZone(Zone(1));
  move->SetUnitsCount({-1, 0, 0, 0});
  EXPECT_EQ(Check(*move), "Choose a different zone.");
}

// One row of a move and the exact text of its refusal; an empty Refusal means that the move is
// allowed.
struct TMoveCase {
  const char* Name;
  std::int32_t From, To, Commands;
  TRecruits Units;
  std::string Refusal;
};

class ArmyMoveRefusalTest : public ZoneActionTest, public testing::WithParamInterface<TMoveCase> {};

TEST_P(ArmyMoveRefusalTest, NamesWhatIsWrong) {
  const TMoveCase& c = GetParam();
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, c.Commands); });
  auto move = Make<TArmyMove>();
  move->SetFromZone(Zone(c.From));
  move->SetToZone(Zone(c.To));
  move->SetUnitsCount(c.Units);
  // The checks run in stages. Missing command points end them, so {9, 0, 0, 1} with 0 points names
  // no troops. With a point, {9, -1, 2, 1} names four faults: 9 of 8 novices, a negative count, 2
  // of 1 veterans and an elite the zone does not have.
  EXPECT_EQ(Check(*move), c.Refusal);
}

// Zone 1 holds 8 novices, 3 regulars and a veteran; zone 6 is one step away.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArmyMoveRefusalTest,
    testing::Values(TMoveCase{"Allowed", 1, 6, 1, {8, 3, 1, 0}, ""},
                    TMoveCase{"ShortCommandsHideTheTroops", 1, 6, 0, {9, 0, 0, 1}, kNoCommands},
                    TMoveCase{"EveryTroopReason", 1, 6, 1, {9, -1, 2, 1},
                              kNoRecruits + "\rA troop count cannot be negative.\r" + kNoVeterans + "\r" + kNoElites},
                    TMoveCase{"NoUnit", 1, 6, 1, {0, 0, 0, 0}, "Choose at least one unit."},
                    TMoveCase{"AnotherOwnersZone", 1, 2, 5, {1, 0, 0, 0}, "The zone cannot be reached from here."},
                    TMoveCase{"TheOtherWay", 6, 1, 5, {1, 0, 0, 0}, ""}),
    [](const testing::TestParamInfo<TMoveCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ZoneActionTest, AMovePaysItsPathAndShiftsTheTroops) {
  // Zone 2 belongs to the mutants at the start and could not be reached; as the wardens' own it is
  // one step from zone 6.
  Change([&](TGameData&) { Zone(2)->SetOwner(Wardens()); });
  auto move = Make<TArmyMove>();
  move->SetFromZone(Zone(6));
  move->SetToZone(Zone(2));
  move->SetUnitsCount({2, 1, 0, 0});
  Apply(std::move(move));
  TArmyMove* moved = Last<TArmyMove>();
  EXPECT_EQ(moved->PathLength(), 1);
  EXPECT_EQ(moved->Cost(), 1);
  // Zone 6 held {3, 1, 0, 0}; two novices and the regular leave it, and the same three arrive in
  // zone 2.
  EXPECT_EQ(Zone(6)->Troops(), (TRecruits{1, 0, 0, 0}));
  EXPECT_EQ(Zone(2)->Troops(), (TRecruits{2, 1, 0, 0}));
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(moved->GetMessage(), Format("moves troops from %s (%s) to %s (%s).", Zone(6)->ZoneInfo().Title(),
                                        Zone(6)->ZoneInfo().Location()->Title(), Zone(2)->ZoneInfo().Title(),
                                        Zone(2)->ZoneInfo().Location()->Title()));
}

TEST_F(ZoneActionTest, AMoveThroughAnAllysZoneCountsItsStepsAndUpgradesNeverPayBack) {
  // From zone 7 the way to zone 9 leads through the drifters' zone 8 (or the mutants').
  Change([&](TGameData& AGame) {
    Zone(7)->SetOwner(Wardens());
    Zone(9)->SetOwner(Wardens());
    Zone(7)->SetTroops({2, 0, 0, 0});
    AGame.SetDiplomaticStatus(kWardens, kDrifters, TDiplomacyStatus::dsAlly);
  });
  auto move = Make<TArmyMove>();
  move->SetFromZone(Zone(7));
  move->SetToZone(Zone(9));
  move->SetUnitsCount({1, 0, 0, 0});
  EXPECT_EQ(Check(*move), "The zone cannot be reached from here.") << "allies are not passed without the option";
  // The path length is worked out by Check, and 0 stands for no path. Cost is likewise read after
  // a Check in this test.
  EXPECT_EQ(move->PathLength(), 0);
  Change([&](TGameData&) { Lobby().SetThroughAlliesMoveOption(TThroughAlliesMoveOption::tamoMove); });
  EXPECT_EQ(Check(*move), "");
  EXPECT_EQ(move->PathLength(), 2);
  EXPECT_EQ(move->Cost(), 2);
  Change([&](TGameData&) { Wardens()->AddUpgrade("marchdrill"); });
  EXPECT_EQ(Check(*move), "");
  // The bonus is taken off each step before the steps are added: 1 - 5 is raised to 0, and two
  // such steps cost 0.
  EXPECT_EQ(move->Cost(), 0) << "5 off a step of 1 is nothing, not a gain";
  Apply(std::move(move));
  EXPECT_EQ(Resource(kWardens, R::frCommands), 10);
  // The zone already held {3, 1, 0, 0}, which the change of owner left in place, so one arriving
  // novice makes four.
  EXPECT_EQ(Zone(9)->Troops(), (TRecruits{4, 1, 0, 0}));
  EXPECT_EQ(Zone(7)->Troops(), (TRecruits{1, 0, 0, 0}));
}

// --- the psy installations ---------------------------------------------------------------

class BrainSwitchTest : public ZoneActionTest {
protected:
  // Places the psy installation in the wardens' zone 6 and the mixer in the ashen's zone 9, so
  // that one event meets its owner and the other does not. Switching costs 3 points before any
  // change.
  BrainSwitchTest() {
    // Players may switch the psy installation, not the mixer.
    FConstantKeys = {{"BrainPsy", "True"},       {"BrainPsyBasedZona", "6"}, {"BrainMixer", "True"},
                     {"BrainMixerBasedZona", "9"}, {"BrainControlChangeBasedCost", "3"},
                     {"BrainPsy-PlayerCanChangeStatus", "True"}, {"BrainMixer-PlayerCanChangeStatus", "False"}};
  }
  std::unique_ptr<TBrainAlarmEventBase> Switch(TSpecialEvents AEvent, bool AOn) {
    auto alarm = Make<TBrainAlarmEventBase>();
    alarm->SetNumEvent(AEvent);
    alarm->SetTurnOn(AOn);
    return alarm;
  }
};

TEST_F(BrainSwitchTest, OnlyTheOwnerOfTheInstallationsZoneSwitchesIt) {
  // The wardens own zone 6 and players may switch this installation, so the action goes through
  // and 3 of the 10 points are paid.
  Apply(Switch(TSpecialEvents::seBrainPsyAlarmEvent, true));
  EXPECT_TRUE(Game().BrainPsyAtive());
  EXPECT_EQ(Resource(kWardens, R::frCommands), 7);
  TBrainAlarmEventBase* alarm = Last<TBrainAlarmEventBase>();
  EXPECT_EQ(alarm->GetLogMessage(),
            Wardens()->Info().Name() + ": " +
                TGameEngine::RunningScenario().SpecialEvents(TSpecialEvents::seBrainPsyAlarmEvent).Title());
  EXPECT_EQ(alarm->GetDetailLevel(), 3);
  EXPECT_FALSE(alarm->NeedAddToLog()) << "the sample's switch is not logged";

  const std::string notOwn = "Only the owner of the installation's zone can switch it.";
  auto mixer = Switch(TSpecialEvents::seBrainMixerAlarmEvent, true);  // in the ashen's zone 9
  EXPECT_EQ(Check(*mixer), notOwn);
  auto other = Switch(TSpecialEvents::seBurstEvent, true);
  // Two points are one short of the cost of 3, which shows that the ownership reason does not hide
  // the missing points.
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 2); });
  EXPECT_EQ(Check(*other), notOwn + "\r" + kNoCommands);
  EXPECT_FALSE(Game().BrainMixerActive());
}

TEST_F(BrainSwitchTest, APlayerSwitchesOnlyWhatTheScenarioLetsPlayersSwitch) {
  const std::string forbidden = "Nobody can switch this installation.";
  TFractionData* ashen = Fraction(kAshen);  // a computer fraction: no slot holds it
  // The points are given so that the empty refusal below cannot be spoiled by a shortage; the
  // ashen already own the mixer's zone.
  Change([&](TGameData&) { ashen->SetResources(R::frCommands, 10); });
  auto byComputer = Switch(TSpecialEvents::seBrainMixerAlarmEvent, true);
  byComputer->SetEventCreator(ashen);
  EXPECT_EQ(Check(*byComputer), "") << "the computer switches by its own profile";

  // Owning zone 9 removes the ownership reason, so what is left is the scenario's ban on players
  // switching the mixer.
  Change([&](TGameData&) { Zone(9)->SetOwner(Wardens()); });
  auto mixer = Switch(TSpecialEvents::seBrainMixerAlarmEvent, true);
  EXPECT_EQ(Check(*mixer), forbidden);
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 2); });
  EXPECT_EQ(Check(*mixer), forbidden + "\r" + kNoCommands);
}

}  // namespace
