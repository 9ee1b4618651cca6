#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/LeaderInfo.h"
#include "core/Format.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TZonePosition;
using enum TDiplomacyStatus;

// The ten-zone map of the fixture (see LayTenZoneMap).
class FractionZonesTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    LayTenZoneMap();
    NewGame();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  }

  std::vector<TZonePosition> WardensPositions() {
    std::vector<TZonePosition> result;
    for (const std::int32_t zone : {1, 2, 3, 5, 7}) result.push_back(Z(zone).Position());
    return result;
  }
};

TEST_F(FractionZonesTest, PositionsFollowTheWorseDirectionOfTheBestRoute) {
  struct TCase {
    TDiplomacyStatus WithDrifters;
    TDiplomacyStatus WithAshen;
    TZonePosition Zone3;  // behind the drifters' zone both ways
    TZonePosition Zone5;  // out through own zones, back through the ashen zone only
  };
  for (const TCase& c : {TCase{dsAlly, dsNeutral, zpSemiEnclave, zpNeutralEnclave},
                         TCase{dsAlwaysAlly, dsAlly, zpSemiEnclave, zpSemiEnclave},
                         TCase{dsNeutral, dsAlwaysNeutral, zpNeutralEnclave, zpNeutralEnclave},
                         TCase{dsAlwaysNeutral, dsWar, zpNeutralEnclave, zpEnemyEnclave},
                         TCase{dsWar, dsAlwaysAlly, zpEnemyEnclave, zpSemiEnclave},
                         TCase{dsAlwaysWar, dsAlwaysWar, zpEnemyEnclave, zpEnemyEnclave}}) {
    F("wardens").SetDiplomaticStatus(F("drifters"), c.WithDrifters);
    F("wardens").SetDiplomaticStatus(F("ashen"), c.WithAshen);
    EXPECT_EQ(WardensPositions(), (std::vector<TZonePosition>{zpMain, zpMain, c.Zone3, c.Zone5, zpEnemyEnclave}))
        << Ord(c.WithDrifters) << " " << Ord(c.WithAshen);
  }
}

TEST_F(FractionZonesTest, LosingTheMainZoneLeavesOnlyEnemyEnclaves) {
  F("wardens").SetDiplomaticStatus(F("drifters"), dsAlly);
  std::int32_t announced = 0;
  struct TCounter {
    std::int32_t* Count;
    void Changed(TFractionData*) { ++*Count; }
  } counter{&announced};
  F("wardens").OnEnclaveChanged().Subscribe(&counter, &TCounter::Changed);
  Z(1).SetOwner("drifters");
  EXPECT_EQ(F("wardens").MainZone(), nullptr);
  for (const std::int32_t zone : {2, 3, 5, 7}) EXPECT_EQ(Z(zone).Position(), zpEnemyEnclave) << zone;
  EXPECT_EQ(announced, 1);
  // A recomputation is announced also when nothing changes.
  F("wardens").UpdateZonesPosition();
  EXPECT_EQ(announced, 2);
  F("wardens").SetMainZone(&Z(2));
  EXPECT_EQ(Z(2).Position(), zpMain);
  EXPECT_EQ(Z(5).Position(), zpEnemyEnclave);  // its only way back ran through zone 1
}

TEST_F(FractionZonesTest, OwnershipMovesZonesBuildingsAndWorkshops) {
  const TBuildInfo* workshop = Scenario->GetBuildByName("workshop");
  const TBuildInfo* tower = Scenario->GetBuildByName("watchtower");
  ASSERT_EQ(workshop->BuildBonus(), TBuildBonus::bbWorkShop);
  const std::int32_t workshops = F("wardens").WorkShopCount();
  Z(7).MakeBuild(workshop);
  Z(7).MakeBuild(tower);
  EXPECT_EQ(F("wardens").WorkShopCount(), workshops + 1);
  EXPECT_TRUE(F("wardens").HasBuilding(tower));
  const std::int32_t zones = F("wardens").ZonesCount();
  Z(7).SetOwner(&F("Mutants"));
  EXPECT_EQ(F("wardens").ZonesCount(), zones - 1);
  EXPECT_EQ(F("wardens").WorkShopCount(), workshops);
  EXPECT_FALSE(F("wardens").HasBuilding(tower));
  EXPECT_EQ(F("Mutants").WorkShopCount(), 1);
  EXPECT_EQ(F("Mutants").Zone(0), &Z(7));  // at its number's place
  F("wardens").RemoveZone(&Z(9));          // not the wardens': nothing
  EXPECT_EQ(F("wardens").ZonesCount(), zones - 1);

  Z(2).SetTroops(TRecruits{{10, 5, 2, 1}});
  EXPECT_EQ(Z(2).GetTroopsCount(), 18);
  EXPECT_EQ(Z(2).GetTroopsRating(), 30);
  const std::int32_t count = F("wardens").GetAllUnitsCount();
  Z(3).UpdateTroops(TTypeRecruit::trSkilled, 2);
  EXPECT_EQ(F("wardens").GetAllUnitsCount(), count + 2);

  // Alive means owning a zone, as of the last actualisation.
  G().ActualizeLiveStatuses();
  EXPECT_TRUE(F("wardens").IsAlive());
  for (const std::int32_t zone : {1, 2, 3, 5}) Z(zone).SetOwner("ashen");
  G().ActualizeLiveStatuses();
  EXPECT_FALSE(F("wardens").IsAlive());
  EXPECT_TRUE(F("ashen").IsAlive());
}

// The owned list is what desertion, psy draws, searches and starvation walk; a save keeps only
// each zone's owner, so the list must come back from a load as the game that went on had it.
TEST_F(FractionZonesTest, OwnedZonesStandByNumberHoweverTheyCameAndALoadKeepsThem) {
  const auto numbers = [](const TFractionData& AFraction) {
    std::vector<std::int32_t> result;
    for (const TZoneData* zone : AFraction.Zones()) result.push_back(zone->ZoneIndex());
    return result;
  };
  // Taken last, lost and taken back, taken from the middle of another's list.
  Z(9).SetOwner("wardens");
  Z(2).SetOwner("drifters");
  Z(8).SetOwner("wardens");
  Z(2).SetOwner("wardens");
  Z(4).SetOwner("wardens");
  Z(10).SetOwner("drifters");
  const std::map<std::string, std::vector<std::int32_t>> expected = {
      {"wardens", {1, 2, 3, 4, 5, 7, 8, 9}}, {"drifters", {10}}, {"ashen", {6}}, {"Mutants", {}}};
  for (const auto& [fraction, zones] : expected) EXPECT_EQ(numbers(F(fraction)), zones) << fraction;
  LoadSave(SaveText(G()));
  for (const auto& [fraction, zones] : expected) EXPECT_EQ(numbers(F(fraction)), zones) << "loaded " << fraction;
}

TEST_F(FractionZonesTest, ActionsFollowThePositionAndTheFirstRule) {
  F("wardens").SetDiplomaticStatus(F("drifters"), dsNeutral);
  // Branch 1 forbids expeditions and building in enemy enclaves and attacks from neutral ones.
  EXPECT_TRUE(Z(2).IsEnabledAutoSearch());
  EXPECT_FALSE(Z(7).IsEnabledAutoSearch());
  EXPECT_FALSE(Z(7).IsEnabledBuilding());
  EXPECT_FALSE(Z(3).IsEnabledAttackingFrom());
  EXPECT_TRUE(Z(3).IsEnabledArmyMove());
  F("wardens").SetRule(1, 2);
  EXPECT_TRUE(Z(3).IsEnabledAttackingFrom());
  EXPECT_FALSE(Z(7).IsEnabledBuilding());
  F("wardens").SetRule(1, 5);
  EXPECT_FALSE(Z(7).IsEnabledArmyMove());
  EXPECT_TRUE(Z(2).IsEnabledArmyMove());
}

class IdeologyGrowthTest : public GameFixture {
 protected:
  // The scenario's first three ideologies, in scenario order, with these shares; the rest 0.
  void Shares(std::int32_t A, std::int32_t B, std::int32_t C) {
    TFractionData& fraction = F("wardens");
    for (const TIdeologyInfo* ideology : Scenario->Ideologies())
      fraction.SetIdeologyPercent(ideology->Identificator(), 0);
    fraction.SetIdeologyPercent(Name(0), A);
    fraction.SetIdeologyPercent(Name(1), B);
    fraction.SetIdeologyPercent(Name(2), C);
  }
  std::string Name(std::int32_t AIndex) { return (*Scenario).Ideologies()[AIndex]->Identificator(); }
  std::vector<std::int32_t> Result() {
    std::vector<std::int32_t> result;
    for (const TIdeologyInfo* ideology : Scenario->Ideologies())
      result.push_back(F("wardens").GetIdeologyPercent(ideology->Identificator()));
    return result;
  }
};

TEST_F(IdeologyGrowthTest, GrowthTakesItsPointsFromTheOthers) {
  NewGame();
  ASSERT_GE(Scenario->Ideologies().Count(), 4);
  const std::string a = Name(0), b = Name(1), c = Name(2), upperB = AnsiUpperCase(Name(1));
  const std::vector<std::int32_t> none(static_cast<std::size_t>(Scenario->Ideologies().Count() - 3), 0);
  const auto with = [&](std::vector<std::int32_t> AFirst) {
    AFirst.insert(AFirst.end(), none.begin(), none.end());
    return AFirst;
  };
  struct TCase {
    std::array<std::int32_t, 3> Shares;
    std::int32_t Count1;
    std::string Name1;
    std::int32_t Count2;
    std::string Name2;
    std::vector<std::int32_t> Result;
  };
  const TCase cases[] = {
      {{60, 30, 10}, 10, b, 0, "", with({55, 40, 5})},
      {{60, 30, 10}, 5, b, 0, "", with({57, 35, 8})},   // the odd point from the largest share
      {{90, 5, 5}, 20, a, 0, "", with({100, 0, 0})},    // capped at 100
      {{50, 40, 10}, 10, a, 10, b, with({60, 40, 0})},  // equal asks: the first is served first
      {{50, 40, 10}, 15, a, 5, b, with({60, 40, 0})},
      {{60, 30, 10}, 5, b, 5, upperB, with({55, 40, 5})},  // the same ideology twice, in any case
      {{60, 30, 10}, 0, "", 10, b, with({55, 40, 5})},     // an empty first ask takes the second
      {{60, 30, 10}, -3, a, 0, "", with({60, 30, 10})},    // nothing to grow
      {{40, 30, 30}, 1, a, 0, "", with({41, 29, 30})},     // equal shares give in scenario order
      {{40, 30, 30}, 2, a, 0, "", with({42, 29, 29})},
      {{0, 0, 0}, 7, c, 0, "", with({0, 0, 0})},  // nobody to take from
  };
  for (const TCase& t : cases) {
    Shares(t.Shares[0], t.Shares[1], t.Shares[2]);
    F("wardens").GrowIdeologies(t.Count1, t.Name1, t.Count2, t.Name2);
    EXPECT_EQ(Result(), t.Result) << t.Count1 << " " << t.Name1 << " " << t.Count2 << " " << t.Name2 << " from "
                                  << t.Shares[0] << "/" << t.Shares[1] << "/" << t.Shares[2];
  }
}

TEST_F(IdeologyGrowthTest, SharesAreLookedUpWithoutRegardToCase) {
  NewGame();
  Shares(70, 20, 10);
  EXPECT_EQ(F("wardens").GetIdeologyPercent(AnsiUpperCase(Name(1))), 20);
  EXPECT_RAISES_MSG(F("wardens").GetIdeologyPercent("heresy"), EGameDataException, "Не найдена идеалогия: heresy");
  F("wardens").SetIdeology(Scenario->GetIdeologyByName(Name(0)));
  EXPECT_EQ(F("wardens").GetMainIdeologyPercent(), 70);
}

}  // namespace
