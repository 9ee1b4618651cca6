// Move, attack and reverse searches over the zone graph, and the depth of a fraction's zones.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SharedGame/GameData.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/ScenarioInfo.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TThroughAlliesMoveOption;
using enum TDiplomacyStatus;

std::vector<std::int32_t> Items(const TListRecord<std::int32_t>& AList) { return AList.ToArray(); }

struct TSearchCase {
  const char* Name;
  TThroughAlliesMoveOption Option;
  std::int32_t From;
  std::vector<std::int32_t> EndPoints;
  std::vector<std::int32_t> Intermediate;
  // (zone, expected length or nothing for unreachable)
  std::vector<std::pair<std::int32_t, std::optional<std::int32_t>>> Lengths;
};

void ExpectFound(const TMovePaths& APaths, const TSearchCase& ACase) {
  EXPECT_EQ(APaths.FromArea(), ACase.From);
  EXPECT_EQ(Items(APaths.EndPoints()), ACase.EndPoints);
  EXPECT_EQ(Items(APaths.IntermediatePoints()), ACase.Intermediate);
  for (const auto& [zone, length] : ACase.Lengths) EXPECT_EQ(APaths.GetPathLength(zone), length) << zone;
  for (std::int32_t zone : ACase.Intermediate) EXPECT_TRUE(APaths.IntermediateContains(zone));
}

// The wardens (W) hold a line broken by an allied zone of the drifters (D):
//
//   7M - 1W* - 2W - 3D* - 4W - 5W - 6A*        9W - 10M
//                    |
//                   8A
//
// Every link runs both ways; * marks main zones. The drifters are allied with the wardens
// and with the ashen (A); the wardens are at war with the ashen and the mutants (M).
class MovePathsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    LayTenZoneMap({{1, {2, 7}},
                   {2, {1, 3}},
                   {3, {2, 4, 8}},
                   {4, {3, 5}},
                   {5, {4, 6}},
                   {6, {5}},
                   {7, {1}},
                   {8, {3}},
                   {9, {10}},
                   {10, {9}}},
                  {{1, "wardens"},
                   {2, "wardens"},
                   {3, "drifters"},
                   {4, "wardens"},
                   {5, "wardens"},
                   {6, "ashen"},
                   {7, "Mutants"},
                   {8, "ashen"},
                   {9, "wardens"},
                   {10, "Mutants"}},
                  {{"wardens", 1}, {"drifters", 3}, {"ashen", 6}, {"Mutants", 0}});
  }

  void Start() {
    InstallInEngine();
    const auto index = [&](const char* AName) { return F(AName).FractionIndex(); };
    G().SetDiplomaticStatus(index("wardens"), index("drifters"), dsAlly);
    G().SetDiplomaticStatus(index("drifters"), index("ashen"), dsAlly);
    G().SetDiplomaticStatus(index("wardens"), index("ashen"), dsWar);
    ASSERT_TRUE(IsDiplomacyStatusEquals(G().GetDiplomaticStatus(index("wardens"), index("Mutants")), dsWar));
    Paths.Initialize();
  }

  void TearDown() override {
    Paths.Finalize();
    GameFixture::TearDown();
  }

  // Runs each case's search from its zone with its option and checks what it found.
  void ExpectSearches(std::span<const TSearchCase> ACases, void (TMovePaths::*ASearch)(std::int32_t)) {
    for (const TSearchCase& c : ACases) {
      SCOPED_TRACE(c.Name);
      Options.SetThroughAlliesMoveOption(c.Option);
      (Paths.*ASearch)(c.From);
      ExpectFound(Paths, c);
    }
  }

  TMovePaths Paths;
};

TEST_F(MovePathsTest, MoveSearchReachesOwnZonesThroughAlliesOnlyWhenAllowed) {
  Start();
  // Lengths count the links back to the start: from 1, zone 4 lies 4 -> 3 -> 2 -> 1.
  const TSearchCase cases[] = {
      {"no passage through allies", tamoNone, 1, {2}, {}, {{2, 1}, {4, std::nullopt}, {1, std::nullopt}}},
      {"moving through allies", tamoMove, 1, {2, 4, 5}, {3}, {{2, 1}, {4, 3}, {5, 4}, {3, std::nullopt}}},
      {"moving and attacking through allies", tamoMoveAndAttack, 1, {2, 4, 5}, {3}, {{5, 4}}},
      // Layer by layer: 3 and 5 first, then 2 behind 3, then 1.
      {"back across the ally", tamoMove, 4, {5, 2, 1}, {3}, {{5, 1}, {2, 2}, {1, 3}, {6, std::nullopt}}},
      {"only enemies around", tamoMove, 9, {}, {}, {{10, std::nullopt}, {9, std::nullopt}}},
  };
  ExpectSearches(cases, &TMovePaths::PrepareMoveArmyData);
}

TEST_F(MovePathsTest, SearchFromAnIsolatedZoneRecordsOnlyTheStart) {
  Start();
  Options.SetThroughAlliesMoveOption(tamoMoveAndAttack);
  Paths.PrepareMoveArmyData(1);  // a full search first: nothing of it may survive the next
  Paths.PrepareMoveArmyData(9);
  EXPECT_EQ(Paths.PrevPoint(9), 9);
  for (std::int32_t zone = 1; zone <= 10; ++zone) {
    if (zone == 9) continue;
    EXPECT_EQ(Paths.PrevPoint(zone), 0) << zone;
  }
  EXPECT_EQ(Paths.EndPoints().Count(), 0);
  EXPECT_EQ(Paths.IntermediatePoints().Count(), 0);
}

TEST_F(MovePathsTest, AttackSearchFindsZonesAtWarNotThoseCoveredByAnAlly) {
  Start();
  const TSearchCase cases[] = {
      // The drifters' zone 3 blocks the way; only the mutants' 7 is in reach.
      {"no passage", tamoNone, 1, {7}, {}, {{7, 1}, {6, std::nullopt}, {1, std::nullopt}}},
      {"moving through allies is not attacking through them", tamoMove, 1, {7}, {}, {{6, std::nullopt}}},
      // Through 3 to 6; 8 is reached only from 3, whose owner is allied with 8's owner.
      {"attacking through allies",
       tamoMoveAndAttack,
       1,
       {7, 6},
       {5, 4, 3, 2},
       {{7, 1}, {6, 5}, {8, std::nullopt}, {3, std::nullopt}, {1, std::nullopt}}},
      {"from an enclave", tamoNone, 9, {10}, {}, {{10, 1}}},
  };
  ExpectSearches(cases, &TMovePaths::PrepareAttackArmyData);
}

TEST_F(MovePathsTest, AttackSearchSkipsZonesOfNeutralFractions) {
  Start();
  G().SetDiplomaticStatus(F("wardens").FractionIndex(), F("ashen").FractionIndex(), dsNeutral);
  Options.SetThroughAlliesMoveOption(tamoMoveAndAttack);
  Paths.PrepareAttackArmyData(1);
  EXPECT_EQ(Items(Paths.EndPoints()), (std::vector<std::int32_t>{7}));
  EXPECT_FALSE(Paths.GetPathLength(6).has_value());
}

TEST_F(MovePathsTest, ReverseSearchKeepsOnlyZonesThatMayMoveArmies) {
  // The wardens' first rule branch forbids army moves from zones linked to the main zone only
  // through an ally (4 and 5 here), when the first of each pair says so. Searches run
  // towards the zone in From, with moves through allies.
  const std::pair<bool, TSearchCase> cases[] = {
      {false, {"every zone may move", tamoMove, 5, {4, 2, 1}, {3}, {{4, 1}, {2, 3}, {1, 4}}}},
      // 4 is passed through: 2 and 1 lie behind it.
      {true, {"4 may not move", tamoMove, 5, {2, 1}, {3}, {{4, std::nullopt}, {2, 3}, {1, 4}}}},
      {true, {"towards the main zone", tamoMove, 1, {2}, {}, {{2, 1}, {4, std::nullopt}, {5, std::nullopt}}}},
  };
  for (const auto& [forbidden, c] : cases) {
    SCOPED_TRACE(c.Name);
    Sample.SetKey(":active:\\groups\\wardens.ini", ":Main", "RulesBranchWithDisabledArmyMoveForSemiEnclave",
                  forbidden ? "1" : "");
    Paths.Finalize();
    Start();
    ASSERT_EQ(Z(4).Position(), TZonePosition::zpSemiEnclave);
    Options.SetThroughAlliesMoveOption(c.Option);
    Paths.PrepareReverseMoveArmyData(c.From);
    ExpectFound(Paths, c);
  }
}

TEST_F(MovePathsTest, AStartThatIsNoZoneChangesNothing) {
  Start();
  Options.SetThroughAlliesMoveOption(tamoMove);
  Paths.PrepareMoveArmyData(1);
  for (const std::int32_t zone : {0, 11, -1}) {
    SCOPED_TRACE(zone);
    EXPECT_THROW(Paths.PrepareMoveArmyData(zone), EGameDataException);
    EXPECT_THROW(Paths.PrepareAttackArmyData(zone), EGameDataException);
    EXPECT_THROW(Paths.PrepareReverseMoveArmyData(zone), EGameDataException);
    EXPECT_EQ(Paths.FromArea(), 1);
    EXPECT_EQ(Items(Paths.EndPoints()), (std::vector<std::int32_t>{2, 4, 5}));
    EXPECT_FALSE(Paths.GetPathLength(zone).has_value());
  }
}

// The wardens hold the chain 2 - 3 - 4 behind the drifters' 1, and the pair 6 - 7 that no
// foreign zone touches; 5 is the ashen's, 8 to 10 the mutants'.
class EnclaveTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    LayTenZoneMap({{1, {2}},
                   {2, {1, 3}},
                   {3, {2, 4}},
                   {4, {3}},
                   {5, {}},
                   {6, {7}},
                   {7, {6}},
                   {8, {9}},
                   {9, {8}},
                   {10, {}}},
                  {{1, "drifters"},
                   {2, "wardens"},
                   {3, "wardens"},
                   {4, "wardens"},
                   {5, "ashen"},
                   {6, "wardens"},
                   {7, "wardens"},
                   {8, "Mutants"},
                   {9, "Mutants"},
                   {10, "Mutants"}},
                  {{"wardens", 2}, {"drifters", 1}, {"ashen", 5}, {"Mutants", 0}});
  }
};

TEST_F(EnclaveTest, DepthGrowsInwardsAndTheDeepestAllowedZoneTakesTheBase) {
  struct TCase {
    const char* Disabled;  // the scenario's zones where no main base may stand
    std::int32_t Best;
  };
  // 6 and 7 are never reached from a border, so they keep the map's zone count (10) and 6,
  // the first of them in the wardens' zone order, is the deepest.
  const TCase cases[] = {{"", 6}, {"6", 7}, {"6,7", 4}, {"6,7,4", 3}, {"2,3,4,6,7", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Disabled);
    Sample.SetKey(":active:\\settings.ini", "Main", "DisabledZonesForMainBase", c.Disabled);
    InstallInEngine();
    TEnclaveCalculator calculator(F("wardens").FractionIndex());
    calculator.Initialize();
    EXPECT_EQ(calculator.EnemyPoints, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 0, 10, 10, 0, 0, 0}));
    EXPECT_EQ(calculator.CalculateBestBasePlace(), c.Best);
  }
}

TEST_F(EnclaveTest, AZoneLinkedOnlyOutwardsToAForeignZoneIsNoBorder) {
  // 4 now also links out to the ashen's 5, which does not link back: 4 keeps its depth.
  Sample.SetKey(":active:\\map\\links.ini", "Zona-4", "Count", "2");
  Sample.SetKey(":active:\\map\\links.ini", "Zona-4", "2", "5");
  InstallInEngine();
  TEnclaveCalculator calculator(F("wardens").FractionIndex());
  calculator.Initialize();
  EXPECT_EQ(calculator.EnemyPoints[4], 3);
  // ...but a link back from 5 makes 4 a border, and 3 lies at depth 2 from both ends.
  Sample.SetKey(":active:\\map\\links.ini", "Zona-5", "Count", "1");
  Sample.SetKey(":active:\\map\\links.ini", "Zona-5", "1", "4");
  InstallInEngine();
  TEnclaveCalculator again(F("wardens").FractionIndex());
  again.Initialize();
  EXPECT_EQ(again.EnemyPoints, (std::vector<std::int32_t>{0, 0, 1, 2, 1, 0, 10, 10, 0, 0, 0}));
}

TEST_F(EnclaveTest, AFractionWithoutZonesHasNoDepthsAndNoBase) {
  Sample.SetKey(":active:\\main.ini", "Zona5", "Owner", "Mutants");
  Sample.SetKey(":active:\\main.ini", "MainZoneFraction", "ashen", "0");
  InstallInEngine();
  TEnclaveCalculator calculator(F("ashen").FractionIndex());
  calculator.EnemyPoints = {7};
  calculator.Initialize();
  EXPECT_EQ(calculator.EnemyPoints, (std::vector<std::int32_t>{7}));
  EXPECT_EQ(calculator.CalculateBestBasePlace(), 0);
}

}  // namespace
