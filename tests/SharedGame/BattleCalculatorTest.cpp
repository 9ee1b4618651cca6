// Battles: who shoots when, how damage falls on ranks and medics, when a battle ends, what the
// units' figures come from, the bounty, and the stream forms of the result.
//
// Every expected number below is worked out by hand from the rules: a rank deals
// Round(attack / 100 x (bonus + 100) x units) damage; the damage falls on the heaviest rank
// with units, c units of defence d holding c x d of it.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/BattleCalculator.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TBattleFinal;
using enum TTypeRecruit;
using enum TFractionResources;

// One rank as the battle sees it.
struct TRank {
  std::int32_t Count = 0;
  std::int32_t Atack = 0;
  std::int32_t Range = 0;
  std::int32_t Consum = 0;
  std::int32_t Defend = 0;
  std::int32_t Mass = 0;
  std::int32_t DmgBonus = 0;
};
// Novice, skilled, veteran, master.
using TSide = std::array<TRank, 4>;

TRecruits Counts(const TSide& ASide) {
  return TRecruits{{ASide[0].Count, ASide[1].Count, ASide[2].Count, ASide[3].Count}};
}

// Supplies and medics of the two fractions before the battle.
struct TStocks {
  std::int32_t AttackSupplies = 0;
  std::int32_t AttackMedic = 0;
  std::int32_t DefendSupplies = 0;
  std::int32_t DefendMedic = 0;
};

struct TFight {
  TBattleResult Result;
  std::int64_t Rounds = 0;
};

// The ferrocove sample with every battle and booty bonus taken out, so each test states the
// ones it uses. The wardens attack the drifters' zone 4 unless a test says otherwise.
class BattleTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    LayTenZoneMap();
    const std::map<std::string, std::string> files = Sample.Files();
    for (const auto& [path, text] : files)
      if (path.ends_with(".ini")) Sample.Add(path, WithoutBattleBonuses(text));
    Sample.SetKey(":active:\\settings.ini", "Main", "BasedCashBooty", "20");
  }

  static std::string WithoutBattleBonuses(const std::string& AText) {
    std::string result;
    for (const std::string& line : SplitString(AText, "\n")) {
      const std::string key = Trim(line);
      if (key.starts_with("BonusDamage") || key.starts_with("BonusRange") || key.starts_with("BootyCash") ||
          key.starts_with("BootyParts"))
        continue;
      result += line + "\n";
    }
    return result;
  }

  void SetBonus(const std::string& AFile, const std::string& AKey, std::int32_t AValue) {
    Sample.SetKey(AFile, "main", AKey, IntToStr(AValue));
  }

  // A new game of the sample as the test has changed it, with a watchtower in zone 4.
  void StartWithWatchtower() {
    LoadScenario();
    NewGame();
    Z(4).MakeBuild(Scenario->GetBuildByName("watchtower"));
  }

  void AddWeapon(const std::string& AName, std::int32_t APVP, std::int32_t APVM, std::int32_t ARange,
                 std::int32_t AConsum) {
    Sample.Add(":active:\\goods\\" + AName + ".ini",
               "[main]\nImg=x.png\nCategory=Weapon\nType=Ammunition\nCost=1\nLevel=1\nPVP=" + IntToStr(APVP) +
                   "\nPVM=" + IntToStr(APVM) + "\nRange=" + IntToStr(ARange) + "\nConsum=" + IntToStr(AConsum) + "\n");
  }

  void AddArmor(const std::string& AName, std::int32_t APVP, std::int32_t APVM, std::int32_t AMass) {
    Sample.Add(":active:\\goods\\" + AName + ".ini",
               "[main]\nImg=x.png\nCategory=Armor\nType=Ammunition\nCost=1\nLevel=1\nPVP=" + IntToStr(APVP) +
                   "\nPVM=" + IntToStr(APVM) + "\nAntiRad=0\nMass=" + IntToStr(AMass) + "\n");
  }

  // A battle whose figures are the given ones, whatever the templates say.
  TFight Fight(const TSide& AAttack, const TSide& ADefend, bool AIsConquest, const TStocks& AStocks,
               const std::string& AAttacker = "wardens", const std::string& ADefender = "drifters",
               std::int32_t AZone = 4, bool AIsZoneCleaning = false) {
    TFractionData& attacker = F(AAttacker);
    TFractionData& defender = F(ADefender);
    attacker.SetResources(frSupplies, AStocks.AttackSupplies);
    attacker.SetResources(frMedic, AStocks.AttackMedic);
    defender.SetResources(frSupplies, AStocks.DefendSupplies);
    defender.SetResources(frMedic, AStocks.DefendMedic);
    TBattleCalculator battle(attacker, defender, Z(AZone), AIsConquest, AIsZoneCleaning);
    battle.FillUnitsCount(Counts(AAttack), true);
    battle.FillUnitsCount(Counts(ADefend), false);
    battle.PreloadUnitData();
    for (const bool side : {false, true}) {
      const TSide& ranks = side ? AAttack : ADefend;
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
        const TRank& r = ranks[static_cast<std::size_t>(Ord(rank))];
        battle.SetUnitData(side, rank, TUnitParam::upAtack, r.Atack);
        battle.SetUnitData(side, rank, TUnitParam::upRange, r.Range);
        battle.SetUnitData(side, rank, TUnitParam::upConsum, r.Consum);
        battle.SetUnitData(side, rank, TUnitParam::upDefend, r.Defend);
        battle.SetUnitData(side, rank, TUnitParam::upMass, r.Mass);
        battle.SetUnitData(side, rank, TUnitParam::upDmgBonus, r.DmgBonus);
      }
    }
    TFight fight;
    fight.Result = battle.Calculate(true);
    fight.Rounds = battle.RoundsPlayed();
    return fight;
  }
};

struct TRoundCase {
  const char* Name;
  bool Conquest;
  TSide Attack;
  TSide Defend;
  TStocks Stocks;
  TBattleFinal Final;
  TRecruits AttackLeft;
  TRecruits DefendLeft;
  std::int32_t AttackSupplies;  // spent
  std::int32_t DefendMedic;     // spent
  std::int32_t Rounds;
};

void CheckRounds(const TRoundCase& c, const TFight& AFight) {
  SCOPED_TRACE(c.Name);
  EXPECT_EQ(AFight.Result.BattleResult, c.Final);
  EXPECT_EQ(AFight.Result.UnitsCount[true], c.AttackLeft);
  EXPECT_EQ(AFight.Result.UnitsCount[false], c.DefendLeft);
  EXPECT_EQ(AFight.Result.Supplies[true], c.AttackSupplies);
  EXPECT_EQ(AFight.Result.Medic[false], c.DefendMedic);
  EXPECT_EQ(AFight.Rounds, c.Rounds);
}

// Fields of TRank: count, attack, range, consumption, defence, mass.
TEST_F(BattleTest, RanksShootInOrderOfRangeAndDamageFallsOnTheHeaviest) {
  NewGame();
  const TRoundCase cases[] = {
      // The attacker's 3 damage wipes the three defenders before they fire (with 0 units).
      {"on equal range the attacker fires first", false, {{{1, 3, 5, 0, 1, 1}}}, {{{3, 1, 5, 0, 1, 1}}}, {},
       brVictory, {{1, 0, 0, 0}}, {{0, 0, 0, 0}}, 0, 0, 1},
      // The defenders reach farther: their 3 damage kills the lone attacker first.
      {"a longer range fires first", false, {{{1, 3, 5, 0, 1, 1}}}, {{{3, 1, 6, 0, 1, 1}}}, {},
       brDefeat, {{0, 0, 0, 0}}, {{3, 0, 0, 0}}, 0, 0, 1},
      // One supply for two ranks of equal range: the master spends it, 2 damage kills both
      // defenders; the novice then fires no unit.
      {"within a side the higher rank fires first", false,
       {{{1, 1, 5, 1, 1, 1}, {}, {}, {1, 2, 5, 1, 1, 1}}}, {{{2, 0, 0, 0, 1, 1}}}, {1, 0, 0, 0},
       brVictory, {{1, 0, 0, 1}}, {{0, 0, 0, 0}}, 1, 0, 1},
      // 10 units of defence 3 take 7: 30 - 7 = 23 leaves 7 whole units and one wounded, whom
      // the medic saves. The damage is used up; the lighter skilled rank is not touched.
      {"a medic saves the wounded unit", false, {{{1, 7, 1, 0, 1, 1}}},
       {{{10, 0, 0, 0, 3, 2}, {5, 0, 0, 0, 1, 1}}}, {0, 0, 0, 1},
       brDraw, {{1, 0, 0, 0}}, {{8, 5, 0, 0}}, 0, 1, 1},
      {"without a medic the wounded unit dies", false, {{{1, 7, 1, 0, 1, 1}}},
       {{{10, 0, 0, 0, 3, 2}, {5, 0, 0, 0, 1, 1}}}, {},
       brDraw, {{1, 0, 0, 0}}, {{7, 5, 0, 0}}, 0, 0, 1},
      // Rounds of 7 damage on defence 3: 30-7=23 -> 7+1 (save 1 of 2), 24-7=17 -> 5+1 (save 2
      // of 2), 18-7=11 -> 3 (no save left, medics 3 unused), 9-7=2 -> 0.
      {"a rank's medic saves run out", true, {{{1, 7, 1, 0, 1, 1}}}, {{{10, 0, 0, 0, 3, 1}}}, {0, 0, 0, 5},
       brVictory, {{1, 0, 0, 0}}, {{0, 0, 0, 0}}, 0, 2, 4},
      // The masters of defence 0 hold nothing: all 4 die and the 3 damage goes on to the
      // novices, 10 - 3 = 7.
      {"defence 0 passes the whole damage on", false, {{{1, 3, 1, 0, 1, 1}}},
       {{{10, 0, 0, 0, 1, 1}, {}, {}, {4, 0, 0, 0, 0, 5}}}, {},
       brDraw, {{1, 0, 0, 0}}, {{7, 0, 0, 0}}, 0, 0, 1},
      // Novices and skilled weigh 2, veterans 1: the skilled (the higher rank) take 3.
      {"equal mass: the higher rank is hit", false, {{{1, 3, 1, 0, 1, 1}}},
       {{{5, 0, 0, 0, 1, 2}, {5, 0, 0, 0, 1, 2}, {5, 0, 0, 0, 1, 1}}}, {},
       brDraw, {{1, 0, 0, 0}}, {{5, 2, 5, 0}}, 0, 0, 1},
      // The veterans need 5 supplies and have 3: they sit the round out. The masters fire
      // first and deal 0; the novices then deal 1.
      {"no damage, and a rank short of supplies, let the next rank fire", false,
       {{{1, 1, 1, 0, 1, 1}, {}, {1, 10, 9, 5, 1, 1}, {1, 0, 9, 0, 1, 1}}}, {{{2, 0, 0, 0, 1, 1}}},
       {3, 0, 0, 0}, brDraw, {{1, 0, 1, 1}}, {{1, 0, 0, 0}}, 0, 0, 1},
      // The novices spend 1 supply and their 5 damage exactly kills the 5 defenders; the
      // skilled then fire at nobody and spend nothing.
      {"supplies are spent only while the enemy has units", false,
       {{{1, 5, 2, 1, 1, 1}, {1, 5, 1, 1, 1, 1}}}, {{{5, 0, 0, 0, 1, 1}}}, {10, 0, 0, 0},
       brVictory, {{1, 1, 0, 0}}, {{0, 0, 0, 0}}, 1, 0, 1},
      // The attackers deal 5 (20 -> 15), the 15 defenders deal 15 to 5 units of defence 4:
      // 20 - 15 = 5 leaves one unit. A shelling stops there with both sides standing.
      {"a shelling plays one round", false, {{{5, 1, 2, 0, 4, 1}}}, {{{20, 1, 1, 0, 1, 1}}}, {},
       brDraw, {{1, 0, 0, 0}}, {{15, 0, 0, 0}}, 0, 0, 1},
      // The same as a conquest: round 2 deals 1 (15 -> 14), and the 14 defenders kill the
      // last attacker.
      {"a conquest goes on", true, {{{5, 1, 2, 0, 4, 1}}}, {{{20, 1, 1, 0, 1, 1}}}, {},
       brDefeat, {{0, 0, 0, 0}}, {{14, 0, 0, 0}}, 0, 0, 2},
  };
  for (const TRoundCase& c : cases) CheckRounds(c, Fight(c.Attack, c.Defend, c.Conquest, c.Stocks));
}

TEST_F(BattleTest, DamageIsFormedInExtendedPrecisionInTheFixedOrder) {
  NewGame();
  // attack / 100, then x (bonus + 100), then x units, each step rounded to the 64-bit
  // mantissa of x87 extended precision, then rounded to an integer with halves to even.
  struct TCase {
    const char* Why;
    std::int32_t Atack;
    std::int32_t DmgBonus;
    std::int32_t Units;
    std::int32_t Damage;
  };
  const TCase cases[] = {
      {"7 x 3, no bonus", 7, 0, 3, 21},
      // 3/100 is stored as 0xF5C28F5C28F5C28F x 2^-69, just below 0.03 (the next digits
      // 5C.. round down); x 105 gives 0xC999999999999999 x 2^-62, below 3.15; x 10 gives
      // 31.5 - 2^-59, so 31 where the exact 31.5 would round to 32.
      {"just below a half", 3, 5, 10, 31},
      // 9/100 is stored as 0xB851EB851EB851EC x 2^-67, above 0.09 (the digits 85.. round
      // up); x 105 gives 0x9733333333333334 x 2^-60, above 9.45; x 10 gives 94.5 + 2^-57,
      // so 95 where the exact 94.5 would round to 94 (double precision also gives 94).
      {"just above a half", 9, 5, 10, 95},
      // 7/100 rounds up to 0x8F5C28F5C28F5C29 x 2^-67, but x 150 lands exactly on 10.5
      // (0xA800000000000000 x 2^-60): the half goes to the even 10 (double precision would
      // carry the error and give 11).
      {"an exact half goes to even", 7, 50, 1, 10},
      // A negative bonus lowers the damage: 4 x 75% x 5 = 15 exactly.
      {"a negative bonus", 4, -25, 5, 15},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    const TFight fight =
        Fight({{{c.Units, c.Atack, 1, 0, 1, 1, c.DmgBonus}}}, {{{1000, 0, 0, 0, 1, 1}}}, false, {});
    EXPECT_EQ(fight.Result.UnitsCount[false][trNovice], 1000 - c.Damage);
  }
}

TEST_F(BattleTest, ABattleThatCannotBeDecidedEnds) {
  NewGame();
  struct TCase {
    const char* Name;
    TSide Attacker;
    TRank Defender;
    TStocks Stocks;
    std::int64_t Rounds;
    std::int32_t AttackSpent;
    std::int32_t DefendSpent;
  };
  const TRank idle{5, 0, 0, 0, 1, 1};
  const std::int32_t limit = TBattleCalculator::RoundsLimit;
  const TCase cases[] = {
      // Nothing changes in a round, so every later round would be the same.
      {"attackers out of range", {{{5, 9, 0, 0, 1, 1}}}, idle, {0, 0, 0, 0}, 1, 0, 0},
      {"attackers without attack", {{{5, 0, 1, 0, 1, 1}}}, idle, {0, 0, 0, 0}, 1, 0, 0},
      // Each round costs one supply and does nothing else: the battle ends by the rule when
      // they are gone, however long that takes.
      {"supplies drain until they are gone", {{{1, 0, 1, 1, 1, 1}}}, idle, {7, 0, 0, 0}, 7, 7, 0},
      {"a drain of a million rounds", {{{1, 0, 1, 1, 1, 1}}}, idle, {1000000, 0, 0, 0}, 1000000, 1000000, 0},
      // Twelve a round while both ranks fire in full (8 rounds, 4 left); then the longer range
      // fires two of three units and the other none; then the attackers cannot shoot. The
      // defenders spend five a round meanwhile.
      {"two ranks drain in full, then in part",
       {{{3, 0, 5, 2, 1, 1}, {2, 0, 4, 3, 1, 1}}}, {5, 0, 1, 1, 1, 1}, {100, 0, 50, 0}, 9, 100, 45},
      // Attackers that fire for free never run out: the defenders' drain ends, then a round
      // that changes nothing ends the battle.
      {"the defenders drain while the attackers fire for free",
       {{{5, 0, 1, 0, 1, 1}}}, {5, 0, 1, 1, 1, 1}, {0, 0, 1000000, 0}, 200001, 0, 1000000},
      // Supplies that grow by firing would never end: the limit of rounds ends the battle.
      {"supplies that grow", {{{1, 0, 1, -1, 1, 1}}}, idle, {0, 0, 0, 0}, limit, -limit, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFight fight = Fight(c.Attacker, {{c.Defender}}, true, c.Stocks);
    EXPECT_EQ(fight.Result.BattleResult, brDraw);
    EXPECT_EQ(fight.Rounds, c.Rounds);
    EXPECT_EQ(fight.Result.Supplies[true], c.AttackSpent);
    EXPECT_EQ(fight.Result.Supplies[false], c.DefendSpent);
    EXPECT_EQ(fight.Result.UnitsCount[false], (TRecruits{{5, 0, 0, 0}}));
  }
}

TEST_F(BattleTest, UnitFiguresComeFromTemplatesBonusesTerrainAndBuildings) {
  AddWeapon("testgun", 7, 3, 10, 2);
  AddArmor("testvest", 4, 6, 5);
  for (const char* unit : {"warden_conscript", "drifter_runner", "brood_crawler"}) {
    Sample.SetKey(":active:\\main.ini", "Units-About", std::string(unit) + "-Weapon", "testgun");
    Sample.SetKey(":active:\\main.ini", "Units-About", std::string(unit) + "-Armor", "testvest");
  }
  // Attackers: wardens' leader, the terrain of zone 4 ("ruins") and its watchtower.
  SetBonus(":active:\\leaders\\marshal_vey.ini", "BonusDamagePVPForAtackers", 3);
  SetBonus(":active:\\leaders\\marshal_vey.ini", "BonusDamagePVMForAtackers", 30);
  SetBonus(":active:\\map\\typelands\\ruins.ini", "BonusDamagePVPForAtackers", 4);
  SetBonus(":active:\\map\\typelands\\ruins.ini", "BonusDamagePVMForAtackers", 40);
  SetBonus(":active:\\buildings\\watchtower.ini", "BonusDamagePVPForAtackers", 5);
  SetBonus(":active:\\buildings\\watchtower.ini", "BonusDamagePVMForAtackers", 50);
  // Defenders: the drifters' leader, the terrain and the watchtower.
  SetBonus(":active:\\leaders\\talla.ini", "BonusDamagePVPForDefenders", 1);
  SetBonus(":active:\\map\\typelands\\ruins.ini", "BonusDamagePVPForDefenders", 2);
  SetBonus(":active:\\buildings\\watchtower.ini", "BonusDamagePVPForDefenders", 8);
  StartWithWatchtower();

  struct TCase {
    const char* Name;
    const char* Defender;
    bool Cleaning;
    bool Side;
    std::int32_t Atack, Defend, DmgBonus;
  };
  const TCase cases[] = {
      // Against players: PVP ratings, every bonus source.
      {"attackers against players", "drifters", false, true, 7, 4, 3 + 4 + 5},
      {"defenders against players", "drifters", false, false, 7, 4, 1 + 2 + 8},
      // Against mutants (whose booty is parts): PVM ratings; clearing a zone leaves the
      // buildings out.
      {"attackers clearing mutants", "Mutants", true, true, 3, 6, 30 + 40},
      {"mutants defending", "Mutants", true, false, 7, 4, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBattleCalculator battle(F("wardens"), F(c.Defender), Z(4), true, c.Cleaning);
    battle.FillUnitsCount(TRecruits{{6, 0, 0, 0}}, c.Side);
    battle.PreloadUnitData();
    const auto value = [&](TUnitParam AParam) { return battle.UnitData(c.Side, trNovice, AParam); };
    EXPECT_EQ(value(TUnitParam::upOldCount), 6);
    EXPECT_EQ(value(TUnitParam::upCurrentCount), 6);
    EXPECT_EQ(value(TUnitParam::upAtack), c.Atack);
    EXPECT_EQ(value(TUnitParam::upDefend), c.Defend);
    EXPECT_EQ(value(TUnitParam::upDmgBonus), c.DmgBonus);
    EXPECT_EQ(value(TUnitParam::upMass), 5);
    EXPECT_EQ(value(TUnitParam::upConsum), 2);
    EXPECT_EQ(value(TUnitParam::upRange), 10);  // no range bonus anywhere
    battle.DoZeroConsume(c.Side);
    EXPECT_EQ(value(TUnitParam::upConsum), 0);
    EXPECT_EQ(battle.UnitData(!c.Side, trNovice, TUnitParam::upConsum), 2) << "the other side keeps its consumption";
  }
}

TEST_F(BattleTest, RangeBonusesRoundHalvesToEven) {
  AddWeapon("testgun", 0, 0, 10, 0);
  Sample.SetKey(":active:\\main.ini", "Units-About", "warden_conscript-Weapon", "testgun");
  struct TCase {
    std::int32_t Leader, Terrain, Building;
    bool Cleaning;
    std::int32_t Range;
  };
  const TCase cases[] = {
      {10, 5, 0, false, 12},    // 115% of 10 = 11.5 -> 12
      {10, 5, 10, false, 12},   // 125% -> 12.5 -> 12, the even neighbour
      {10, 5, 20, false, 14},   // 135% -> 13.5 -> 14
      {20, 5, 10, true, 12},    // clearing a zone: the building's 10 does not count, 125%
      {-95, 0, 0, false, 0},    // 5% -> 0.5 -> 0
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Leader << "+" << c.Terrain << "+" << c.Building);
    SetBonus(":active:\\leaders\\marshal_vey.ini", "BonusRangeForAtackers", c.Leader);
    SetBonus(":active:\\map\\typelands\\ruins.ini", "BonusRangeForAtackers", c.Terrain);
    SetBonus(":active:\\buildings\\watchtower.ini", "BonusRangeForAtackers", c.Building);
    StartWithWatchtower();
    TBattleCalculator battle(F("wardens"), F(c.Cleaning ? "Mutants" : "drifters"), Z(4), true, c.Cleaning);
    battle.PreloadUnitData();
    EXPECT_EQ(battle.UnitData(true, trNovice, TUnitParam::upRange), c.Range);
  }
}

class BountyTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The wardens' own booty bonuses, and the watchtower's for whoever holds zone 4.
    SetBonus(":active:\\leaders\\marshal_vey.ini", "BootyCash", 2);
    SetBonus(":active:\\leaders\\marshal_vey.ini", "BootyParts", 1);
    SetBonus(":active:\\buildings\\watchtower.ini", "BootyCash", 4);
    SetBonus(":active:\\buildings\\watchtower.ini", "BootyParts", 3);
    StartWithWatchtower();
  }
};

TEST_F(BountyTest, MoneyCountsKilledRanksAndTheZoneGoesToWhoHoldsIt) {
  // Money = sum over the enemy's ranks r of 20 x r x (m + 1) x killed, m being the side's
  // cash bonus plus the watchtower's 4 when the side holds the zone after the battle.
  struct TCase {
    const char* Name;
    bool Conquest;
    TSide Attack;
    TSide Defend;
    TBattleFinal Final;
    std::int32_t AttackMoney;
    std::int32_t DefendMoney;
  };
  const TCase cases[] = {
      // The shelling above: the attackers kill 5 novices (m = 2: 20 x 1 x 3 x 5 = 300), the
      // defenders 4 (m = 0 + 4, they keep the zone: 20 x 1 x 5 x 4 = 400).
      {"a draw pays both", false, {{{5, 1, 2, 0, 4, 1}}}, {{{20, 1, 1, 0, 1, 1}}}, brDraw, 300, 400},
      // 3 damage kills a master, a skilled and a novice (all of mass 1, highest rank first);
      // the attackers take the zone, m = 2 + 4: 20 x 7 x (1 + 2 + 4) = 980.
      {"a victory pays the attacker", true, {{{1, 3, 1, 0, 1, 1}}},
       {{{1, 0, 0, 0, 1, 1}, {1, 0, 0, 0, 1, 1}, {}, {1, 0, 0, 0, 1, 1}}}, brVictory, 980, 0},
      // The attackers deal 0; the defender's 2 damage kills both: m = 0 + 4, 20 x 5 x 2 = 200.
      {"a defeat pays the defender", true, {{{2, 0, 1, 0, 1, 1}}}, {{{1, 2, 1, 0, 1, 1}}}, brDefeat, 0, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFight fight = Fight(c.Attack, c.Defend, c.Conquest, {});
    EXPECT_EQ(fight.Result.BattleResult, c.Final);
    EXPECT_EQ(fight.Result.Bounty[true], (std::array<std::int32_t, 3>{c.AttackMoney, 0, 0}));
    EXPECT_EQ(fight.Result.Bounty[false], (std::array<std::int32_t, 3>{c.DefendMoney, 0, 0}));

    const std::int32_t wardens = F("wardens").GetResources(frMoney);
    const std::int32_t drifters = F("drifters").GetResources(frMoney);
    fight.Result.AppendBounty(true, F("wardens"), F("drifters"));
    fight.Result.AppendBounty(false, F("drifters"), F("wardens"));
    EXPECT_EQ(F("wardens").GetResources(frMoney), wardens + c.AttackMoney);
    EXPECT_EQ(F("drifters").GetResources(frMoney), drifters + c.DefendMoney);
  }
}

TEST_F(BountyTest, MutantsGiveParts_HaveNoMedicsAndReportNothingSpent) {
  // Clearing zone 4 of mutants. The wardens fire once (one supply): 9 damage kills the
  // master (3), the veteran (2) and the skilled (2) and leaves 6 - 2 = 4 to two novices of
  // defence 3: one whole and one wounded, whom no medic saves although the mutants hold 9.
  // The mutants' novice fires back (0 damage, one of their supplies); then the wardens can
  // no longer shoot and the battle is a draw.
  const TSide wardens{{{1, 9, 1, 1, 1, 1}}};
  const TSide mutants{{{2, 0, 1, 1, 3, 1}, {1, 0, 0, 0, 2, 2}, {1, 0, 0, 0, 2, 3}, {1, 0, 0, 0, 3, 4}}};
  const TFight fight = Fight(wardens, mutants, true, {1, 0, 5, 9}, "wardens", "Mutants", 4, true);
  EXPECT_EQ(fight.Result.BattleResult, brDraw);
  EXPECT_EQ(fight.Result.UnitsCount[false], (TRecruits{{1, 0, 0, 0}}));
  EXPECT_EQ(fight.Result.Supplies[true], 1);
  EXPECT_EQ(fight.Result.Supplies[false], 0);
  EXPECT_EQ(fight.Result.Medic[false], 0);
  // Parts: m = watchtower 3 + the wardens' 1 + 1 = 5; (1 + 1) x 5 low, 1 x 5 medium and high.
  EXPECT_EQ(fight.Result.Bounty[true], (std::array<std::int32_t, 3>{10, 5, 5}));
  EXPECT_EQ(fight.Result.Bounty[false], (std::array<std::int32_t, 3>{0, 0, 0}));

  TFractionData& warden = F("wardens");
  const std::array<std::int32_t, 3> before{warden.GetResources(frLowParts), warden.GetResources(frMediumParts),
                                           warden.GetResources(frHightParts)};
  const std::int32_t money = warden.GetResources(frMoney);
  fight.Result.AppendBounty(true, warden, F("Mutants"));
  EXPECT_EQ(warden.GetResources(frLowParts), before[0] + 10);
  EXPECT_EQ(warden.GetResources(frMediumParts), before[1] + 5);
  EXPECT_EQ(warden.GetResources(frHightParts), before[2] + 5);
  EXPECT_EQ(warden.GetResources(frMoney), money);
}

TEST_F(BountyTest, ArithmeticOutsideThirtyTwoBitsRaises) {
  EXPECT_THROW(Fight({{{-1, 1, 1, 0, 1, 1}}}, {{{1, 0, 0, 0, 1, 1}}}, false, {}), EGameDataException);
  // 2 x (2^31 - 1) damage does not fit.
  EXPECT_THROW(Fight({{{2, INT32_MAX, 1, 0, 1, 1}}}, {{{1, 0, 0, 0, 1, 1}}}, false, {}), ERangeError);
  TBattleResult result;
  result.Bounty[true] = {1, 0, 0};
  F("wardens").SetResources(frMoney, INT32_MAX);
  EXPECT_THROW(result.AppendBounty(true, F("wardens"), F("drifters")), EIntOverflow);
  EXPECT_EQ(F("wardens").GetResources(frMoney), INT32_MAX);
}

// --- stream forms ---------------------------------------------------------------------------

class BattleStreamTest : public ScenarioFixture {
 protected:
  static TBattleResult Sample() {
    TBattleResult result;
    result.BattleResult = brDefeat;
    result.Supplies[false] = 11;
    result.Supplies[true] = 12;
    result.Medic[false] = 21;
    result.Medic[true] = 22;
    result.UnitsCount[false] = TRecruits{{1, 2, 3, 4}};
    result.UnitsCount[true] = TRecruits{{5, 6, 7, 8}};
    result.Bounty[false] = {31, 32, 33};
    result.Bounty[true] = {-41, 42, 43};
    return result;
  }

  // The keys in their order: the form peers and saves share.
  static std::vector<std::string> Keys() {
    std::vector<std::string> keys{"BattleResult"};
    for (const char* side : {"0", "1"}) {
      keys.push_back(std::string("Supplies-") + side);
      keys.push_back(std::string("Medic-") + side);
      for (const char* rank : {"0", "1", "2", "3"}) keys.push_back(std::string("UnitsCount-") + side + "-" + rank);
      for (const char* k : {"0", "1", "2"}) keys.push_back(std::string("Bounty-") + side + "-" + k);
    }
    return keys;
  }
};

TEST_F(BattleStreamTest, ResultIsWrittenUnderItsKeysAndReadBack) {
  AddFile(":active:\\event.ini", "[Event]\n");
  Files();
  TIniWriter ini(":active:\\event.ini");
  ini.BeginBlock("Event");
  TBattleResult sent = Sample();
  sent.ProcessConvertation(ini, false);
  EXPECT_EQ(ini.ReadStr("BattleResult"), "2");
  EXPECT_EQ(ini.ReadStr("Supplies-1"), "12");
  EXPECT_EQ(ini.ReadStr("Medic-0"), "21");
  EXPECT_EQ(ini.ReadStr("UnitsCount-0-3"), "4");
  EXPECT_EQ(ini.ReadStr("UnitsCount-1-0"), "5");
  EXPECT_EQ(ini.ReadStr("Bounty-1-0"), "-41");
  EXPECT_EQ(ini.ReadStr("Bounty-0-2"), "33");
  TBattleResult read;
  read.ProcessConvertation(ini, true);
  EXPECT_EQ(read, sent);
  EXPECT_TRUE(TakeErrors().empty());

  // The binary form keeps no names: the order alone must match.
  TMemoryResourceWriter writer;
  sent.ProcessConvertation(writer, false);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  TBattleResult binary;
  binary.ProcessConvertation(reader, true);
  EXPECT_EQ(binary, sent);
}

TEST_F(BattleStreamTest, EveryKeyIsRequiredAndSurvivorsCannotBeNegative) {
  const auto empty = Reader("event.ini", "[Event]\n");
  empty->BeginBlock("Event");
  TBattleResult read;
  read.ProcessConvertation(*empty, true);
  std::vector<std::string> expected;
  for (const std::string& key : Keys()) expected.push_back(MissingKey(":active:\\event.ini", "Event", key));
  EXPECT_EQ(TakeErrors(), expected);

  const auto negative = Reader("negative.ini", "[Event]\nUnitsCount-1-2=-1\n");
  negative->BeginBlock("Event");
  EXPECT_THROW(read.ProcessConvertation(*negative, true), EGameDataException);
}

TEST_F(BattleStreamTest, LostGoodsTravelAsNumberedPairs) {
  AddFile(":active:\\event.ini", "[Event]\n[None]\n");
  Files();
  TIniWriter ini(":active:\\event.ini");
  ini.BeginBlock("Event");
  auto lost = std::make_unique<TStockDictionary>();
  lost->AddOrSetValue("Scrap", 3);
  lost->AddOrSetValue("carbine", 2);
  ProcessCustomResourcesListConvertation(lost, ini, false);
  EXPECT_EQ(ini.ReadStr("CustomResourcesCount"), "2");
  EXPECT_EQ(ini.ReadStr("CustomResourceName1"), "Scrap");
  EXPECT_EQ(ini.ReadStr("CustomResourceCount1"), "3");
  EXPECT_EQ(ini.ReadStr("CustomResourceName2"), "carbine");
  std::unique_ptr<TStockDictionary> read;
  ProcessCustomResourcesListConvertation(read, ini, true);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Entries(), lost->Entries());
  ini.EndBlock();

  // No list is written as a count of 0, and a count of 0 leaves the reader's list alone.
  ini.BeginBlock("None");
  std::unique_ptr<TStockDictionary> none;
  ProcessCustomResourcesListConvertation(none, ini, false);
  EXPECT_EQ(ini.ReadStr("CustomResourcesCount"), "0");
  ProcessCustomResourcesListConvertation(read, ini, true);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Count(), 2);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(BattleStreamTest, BrokenListsOfLostGoodsAreRefused) {
  const auto load = [&](const char* AText) {
    const auto ini = Reader("lost.ini", std::string("[Event]\n") + AText);
    ini->BeginBlock("Event");
    std::unique_ptr<TStockDictionary> list;
    ProcessCustomResourcesListConvertation(list, *ini, true);
    return list;
  };
  EXPECT_THROW(load("CustomResourcesCount=2\nCustomResourceName1=scrap\nCustomResourceCount1=1\n"
                    "CustomResourceName2=Scrap\nCustomResourceCount2=1\n"),
               EListError);
  EXPECT_THROW(load("CustomResourcesCount=1\nCustomResourceName1=scrap\nCustomResourceCount1=-4\n"),
               EGameDataException);
  // A count beyond the pairs present: the missing pair is reported and ends the list.
  const auto cut = load("CustomResourcesCount=1000000\nCustomResourceName1=scrap\nCustomResourceCount1=4\n");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Entries(), (std::vector<TStockDictionary::TEntry>{{"scrap", 4}}));
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{MissingKey(":active:\\lost.ini", "Event", "CustomResourceName2")}));
}

}  // namespace
