/*
 * Checks the rules of a zone in a running game: the limits of its troops and mutants, its
 * buildings and their bonuses, where a main base may stand, what the fog hides and which goods a
 * rank can be rearmed with. Settings that a test needs are written into the sample files first,
 * and the game is started afterwards so that it reads them. The tests then act on zones and
 * fractions directly and read the outcome back from them, often comparing with the owner's totals,
 * since a building changes its owner as well as its zone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "core/Format.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TDiplomacyStatus;

class ZoneRulesTest : public GameFixture {};

TEST_F(ZoneRulesTest, TroopsAndMutantsStayInTheirRanges) {
  NewGame();
  TZoneData& zone = Z(2);
  zone.SetTroops(TRecruits{{1, 3, 0, 0}});
  // Taking 5 from 3 skilled stores 0 rather than -2, and the other ranks keep their counts. The
  // novices then go from 1 to 5.
  zone.UpdateTroops(TTypeRecruit::trSkilled, -5);
  EXPECT_EQ(zone.Troops(), (TRecruits{{1, 0, 0, 0}}));
  zone.UpdateTroops(TTypeRecruit::trNovice, 4);
  EXPECT_EQ(zone.Troops()[TTypeRecruit::trNovice], 5);
  zone.SetMutants(TRecruits{{2, 2, 1, 0}});
  EXPECT_EQ(zone.GetMutantsCount(), 5);
  struct TCase {
    std::int32_t Value;
    std::int32_t Stored;
  };
  // The setter limits the value to 0 through 100 instead of refusing it.
  for (const TCase& c : {TCase{140, 100}, TCase{-3, 0}, TCase{55, 55}}) {
    zone.SetActiveMutantsPercent(c.Value);
    EXPECT_EQ(zone.ActiveMutantsPercent(), c.Stored) << c.Value;
  }
  // Starts from the 55 left by the last case: 55 + 60 = 115 is stored as 100. The next change
  // counts from that stored 100, so -30 gives 70 and not 85.
  zone.UpdateActiveMutantsPercent(60);
  EXPECT_EQ(zone.ActiveMutantsPercent(), 100);
  zone.UpdateActiveMutantsPercent(-30);
  EXPECT_EQ(zone.ActiveMutantsPercent(), 70);
}

TEST_F(ZoneRulesTest, BuildingsComeOnceAndBringTheirBonuses) {
  NewGame();
  TZoneData& zone = Z(2);  // the wardens', without buildings
  ASSERT_EQ(zone.BuildsCount(), 0);
  const TBuildInfo* barracks = Scenario->GetBuildByName("barracks");
  const TBuildInfo* tower = Scenario->GetBuildByName("watchtower");
  TFractionData& owner = *zone.Owner();
  // Taken before the first building, so the later comparisons show just what the buildings add and
  // take away.
  const std::int32_t commands = owner.LimitResourcesSum(TFractionLimitedResources::flrCommands);
  zone.MakeBuild(barracks);
  zone.MakeBuild(tower);
  EXPECT_EQ(owner.LimitResourcesSum(TFractionLimitedResources::flrCommands),
            commands + barracks->FullBonuses().CommandsLimit + tower->FullBonuses().CommandsLimit);
  // A building of a kind the zone already has is refused with an exception, and the count stays at
  // 2.
  EXPECT_RAISES_MSG(zone.MakeBuild(tower), EGameDataException, Shown("[Other].Exception_13", tower->Title()));
  EXPECT_EQ(zone.BuildsCount(), 2);
  zone.DestroyBuild(barracks);
  // The barracks are already gone, so destroying them again raises. The failed call must not take
  // their command bonus from the owner a second time, which the last check would show.
  EXPECT_RAISES_MSG(zone.DestroyBuild(barracks), EGameDataException, Shown("[Other].Exception_14", barracks->Title()));
  EXPECT_EQ(zone.BuildsCount(), 1);
  // The list closes up after a removal: the tower was built second and now has index 0.
  EXPECT_EQ(zone.Build(0), tower);
  EXPECT_EQ(owner.LimitResourcesSum(TFractionLimitedResources::flrCommands),
            commands + tower->FullBonuses().CommandsLimit);
}

TEST_F(ZoneRulesTest, ZoneSumsAddBuildingsOwnerAndTerrain) {
  const auto setBonus = [&](const std::string& AFile, const std::string& ASection, const std::string& AKey,
                            std::int32_t AValue) { Sample.SetKey(AFile, ASection, AKey, IntToStr(AValue)); };
  // The bonuses are fixed here so the sums below are known numbers. Where just one building should
  // count, the other one's key is set to 0 to shut out whatever the sample holds.
  setBonus(":active:\\buildings\\barracks.ini", "main", "BonusForEnemySpy", 3);
  setBonus(":active:\\buildings\\watchtower.ini", "main", "BonusForEnemySpy", 5);
  setBonus(":active:\\buildings\\barracks.ini", "main", "Recruit-Skilled", 2);
  setBonus(":active:\\buildings\\watchtower.ini", "main", "Recruit-Skilled", 1);
  setBonus(":active:\\buildings\\watchtower.ini", "main", "Comands", 4);
  setBonus(":active:\\buildings\\barracks.ini", "main", "Comands", 0);
  setBonus(":active:\\buildings\\watchtower.ini", "main", "BonusRangeForAtackers", 2);
  setBonus(":active:\\buildings\\barracks.ini", "main", "BonusRangeForAtackers", 0);
  setBonus(":active:\\buildings\\barracks.ini", "main", "BonusDamagePVMForDefenders", 6);
  setBonus(":active:\\buildings\\watchtower.ini", "main", "BonusDamagePVMForDefenders", 0);
  NewGame();
  TZoneData& zone = Z(2);
  zone.MakeBuild(Scenario->GetBuildByName("barracks"));
  zone.MakeBuild(Scenario->GetBuildByName("watchtower"));
  const TBonusesList& terrain = zone.ZoneInfo().TerrainType()->FullBonuses();
  // The 8 is 3 from the barracks plus 5 from the watchtower. The owner's and the terrain's shares
  // are read from the game because the test does not set them.
  EXPECT_EQ(zone.GetBonusForEnemySpy(), zone.Owner()->BonusAntiSpy() + terrain.EnemySpyBonus + 8);
  EXPECT_EQ(zone.GetBuildBonusCommands(), 4);
  EXPECT_EQ(zone.GetBuildBonusRecruit(TTypeRecruit::trSkilled), 3);
  // The buildings' 2 + 1 = 3 skilled recruits come on top of those the zone yields by itself.
  EXPECT_EQ(zone.GetRecruits()[TTypeRecruit::trSkilled], zone.ZoneInfo().Recruits()[TTypeRecruit::trSkilled] + 3);
  // True asks for the attackers' bonuses and false for the defenders'. Range was set for attackers
  // and PVM for defenders, so a mixed-up side would show.
  EXPECT_EQ(zone.GetBuildBonusesFor(true).Range, 2);
  EXPECT_EQ(zone.GetBuildBonusesFor(false).PVM, 6);
  EXPECT_EQ(zone.GetAllBonusForSearchArts(),
            zone.GetBuildBonusForSearchArts() + zone.Owner()->BonusSearchArts() + terrain.SearchArtsBonus);
}

TEST_F(ZoneRulesTest, AMainBaseMayNotStandInTheListedZones) {
  Sample.SetKey(":active:\\settings.ini", "Main", "DisabledZonesForMainBase", "3,5");
  NewGame();
  EXPECT_TRUE(Z(2).CanBeMainBase());
  EXPECT_FALSE(Z(3).CanBeMainBase());
  EXPECT_FALSE(Z(5).CanBeMainBase());
}

TEST_F(ZoneRulesTest, TheFogHidesZonesWithoutAnOwnOrAlliedNeighbour) {
  LayTenZoneMap();
  Sample.SetKey(":active:\\settings.ini", "Main", "FogOfWar", "True");
  NewGame();
  // Makes the zones of the wardens and the mutants enemy ground. The status towards the drifters
  // is the one that varies from case to case.
  F("ashen").SetDiplomaticStatus(F("wardens"), dsWar);
  F("ashen").SetDiplomaticStatus(F("Mutants"), dsWar);
  struct TCase {
    TThroughAlliesMoveOption Option;
    TDiplomacyStatus AshenDrifters;
    std::int32_t Zone;
    bool Visible;
  };
  using enum TThroughAlliesMoveOption;
  // Zone 3 is the telling one: it is seen through the ally's neighbouring zone under
  // tamoMoveAndAttack, but not under tamoNone or tamoMove, and no longer once the drifters are
  // neutral.
  for (const TCase& c : {
           TCase{tamoNone, dsAlly, 6, true},  // its own
           TCase{tamoNone, dsAlly, 4, true},  // an ally's
           TCase{tamoNone, dsAlwaysAlly, 4, true},
           TCase{tamoNone, dsAlly, 1, true},   // an enemy's, next to its own zone 6
           TCase{tamoNone, dsAlly, 3, false},  // an enemy's next to an ally's zone only
           TCase{tamoMove, dsAlly, 3, false}, TCase{tamoMoveAndAttack, dsAlly, 3, true},  // ... seen through the ally
           TCase{tamoMoveAndAttack, dsNeutral, 3, false},
           TCase{tamoMoveAndAttack, dsAlly, 9, false},  // nothing of its own or allied near
       }) {
    // Option and status change within one running game, so visibility has to follow their present
    // values and not those at the start.
    Options.SetThroughAlliesMoveOption(c.Option);
    F("ashen").SetDiplomaticStatus(F("drifters"), c.AshenDrifters);
    EXPECT_EQ(Z(c.Zone).IsVisibleFor(F("ashen")), c.Visible)
        << "zone " << c.Zone << " option " << Ord(c.Option) << " status " << Ord(c.AshenDrifters);
  }
}

TEST_F(ZoneRulesTest, WithoutFogEveryZoneIsVisible) {
  LayTenZoneMap();
  Sample.SetKey(":active:\\settings.ini", "Main", "FogOfWar", "False");
  NewGame();
  // Zone numbers start at 1. The loop includes zones 3 and 9, which the fog can hide on the same
  // map.
  for (std::int32_t zone = 1; zone <= G().ZonesCount(); ++zone) EXPECT_TRUE(Z(zone).IsVisibleFor(F("ashen"))) << zone;
}

TEST_F(ZoneRulesTest, RearmingOffersTheGoodsHeldOfTheRightLevel) {
  UseSample("jorv/ferrocove");
  Sample.SetKey(":active:\\goods\\claws.ini", "main", "Level", "2");
  Sample.SetKey(":active:\\goods\\hide.ini", "main", "Level", "2");
  struct TCase {
    const char* Rule;
    std::vector<std::string> Armors;
    std::vector<std::string> Weapons;
  };
  // The rank's own good comes first in each list. Rule 0 offers nothing else, rule 2 adds the
  // claws and the hide that were put on level 2 above, and rule 1 adds the pipegun and the padded
  // coat as well.
  for (const TCase& c : {TCase{"2", {"scalevest", "hide"}, {"carbine", "claws"}},
                         TCase{"1", {"scalevest", "hide", "paddedcoat"}, {"carbine", "claws", "pipegun"}},
                         TCase{"0", {"scalevest"}, {"carbine"}}}) {
    // The rule is written before the game is installed anew, so each case starts with its own
    // setting and a fresh stock.
    Sample.SetKey(":active:\\settings.ini", "Main", "RearmRule", c.Rule);
    InstallInEngine();
    TFractionData& wardens = F("wardens");
    ASSERT_EQ(wardens.UnitTemplates(TTypeRecruit::trSkilled).Weapon, "carbine");
    // Walks a copy of the entries, because TakeStock changes the stock while the loop runs.
    for (const auto& [good, count] : std::vector(wardens.Stock().Entries())) wardens.TakeStock(good, count);
    for (const char* good : {"claws", "hide", "pipegun", "paddedcoat", "carbine", "scalevest"})
      wardens.AddStock(good, 1);
    // A second carbine: a good held twice must still appear once in the list of weapons.
    wardens.AddStock("carbine", 1);
    const TArmorDataForUnit data(TTypeRecruit::trSkilled, wardens.FractionIndex());
    const auto names = [](const TListRecord<const TGoodsInfo*>& AList) {
      std::vector<std::string> result;
      for (const TGoodsInfo* good : AList) result.push_back(good->Identificator());
      // After the rank's own good, in goods order; the test only knows which.
      std::sort(result.begin() + 1, result.end());
      return result;
    };
    std::vector<std::string> armors = c.Armors;
    std::vector<std::string> weapons = c.Weapons;
    // The first entry stays out of the sorting on both sides, so the comparison still insists that
    // the rank's own good leads. This relies on lists with at least one entry.
    std::sort(armors.begin() + 1, armors.end());
    std::sort(weapons.begin() + 1, weapons.end());
    EXPECT_EQ(names(data.Armors), armors) << "rule " << c.Rule;
    EXPECT_EQ(names(data.Weapons), weapons) << "rule " << c.Rule;
    // A good the fraction holds none of is not offered.
    wardens.TakeStock("claws", 1);
    // Built anew after the only claws were taken, so that the offer is worked out from the changed
    // stock.
    const TArmorDataForUnit without(TTypeRecruit::trSkilled, wardens.FractionIndex());
    EXPECT_EQ(without.Weapons.Contains(Scenario->GetGoodsByName("claws")), false);
  }
}

}  // namespace
