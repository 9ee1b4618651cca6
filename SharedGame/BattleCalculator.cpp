/*
 * Fights a battle between two fractions over a zone and reports the outcome, the supplies and
 * medics spent, the survivors and the booty; it also streams that result and stock lists.
 * FillUnitsCount must run first, because PreloadUnitData builds the working table from those
 * counts, the fractions and the zone. Calculate then repeats PlayRound, in which ranks of both
 * sides fire in order of range and TakeDamage removes units, skips rounds that only burn supplies,
 * and ends with FillBounty. Side arrays are indexed by a bool: true is the attacker, false the
 * defender.
 */
#include "SharedGame/BattleCalculator.h"

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "SharedGame/Bonuses.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/GameStream.h"

// The arithmetic is part of the network protocol: peers compare the results. Ranges and
// damage are formed in x87 extended precision (long double on x86-64, the width the original
// figures were computed in) in the order written here, and rounded with halves to even; the
// build never lets the compiler contract or reorder floating-point operations.
static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64,
              "battle figures need the 64-bit mantissa of x87 extended precision");

namespace {

// The order matches the three Bounty entries that FillBounty fills and AppendBounty pays out.
constexpr std::array<TFractionResources, 3> kParts{TFractionResources::frLowParts, TFractionResources::frMediumParts,
                                                   TFractionResources::frHightParts};

// Besides the form of booty, this decides whether a fraction has medics in battle and which
// attack, armour and damage bonus figures its enemy uses against it.
bool GivesParts(const TFractionData& AFraction) { return AFraction.Info().TypeBootyIsParts(); }

}  // namespace

// --- the result -----------------------------------------------------------------------------

void TBattleResult::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGameDataConverter::ProcessEnum(AStream, "BattleResult", BattleResult, IsRead);
  // The same calls serve reading and writing, so keys and order cannot drift apart. Keys ending in
  // 0 belong to the defender, those in 1 to the attacker.
  for (const bool side : {false, true}) {
    const std::int64_t i = side ? 1 : 0;
    AStream.ProcessValue(Format("Supplies-%d", i), Supplies[side], IsRead);
    AStream.ProcessValue(Format("Medic-%d", i), Medic[side], IsRead);
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      std::int32_t& units = UnitsCount[side][rank];
      AStream.ProcessValue(Format("UnitsCount-%d-%d", i, static_cast<std::int64_t>(Ord(rank))), units, IsRead);
      // Survivors become a zone's troops.
      if (IsRead && units < 0) RaiseGameDataError("[Other].Exception_50");
    }
    for (std::size_t k = 0; k < 3; ++k)
      AStream.ProcessValue(Format("Bounty-%d-%d", i, static_cast<std::int64_t>(k)), Bounty[side][k], IsRead);
  }
}

// The beaten enemy decides the form of the booty, as in FillBounty, so AEnemyFraction must be the
// one the battle was fought against. Otherwise part counts would be paid as money, or money as low
// parts.
void TBattleResult::AppendBounty(bool AIsAttack, TFractionData& AFraction,
                                 const TFractionData& AEnemyFraction) const {
  const std::array<std::int32_t, 3>& bounty = Bounty[AIsAttack];
  if (GivesParts(AEnemyFraction)) {
    for (std::size_t k = 0; k < kParts.size(); ++k)
      AFraction.SetResources(kParts[k], CheckedAdd(AFraction.GetResources(kParts[k]), bounty[k]));
  } else {
    AFraction.SetResources(TFractionResources::frMoney,
                           CheckedAdd(AFraction.GetResources(TFractionResources::frMoney), bounty[0]));
  }
}

void ProcessCustomResourcesListConvertation(std::unique_ptr<TStockDictionary>& ASelf, TGameStream& AStream,
                                            bool IsRead) {
  static_assert(std::is_same_v<TStockDictionary, TOrderedTextDictionary<std::int32_t>>);
  if (!IsRead) {
    // A missing list is written as count 0, the same as an empty one.
    AStream.WriteValue("CustomResourcesCount", ASelf ? ASelf->Count() : 0);
    if (!ASelf) return;
    std::int32_t n = 0;
    for (const auto& [good, count] : *ASelf) {
      const std::string number = IntToStr(++n);
      AStream.WriteValue("CustomResourceName" + number, good);
      AStream.WriteValue("CustomResourceCount" + number, count);
    }
    return;
  }
  std::int32_t count = 0;
  AStream.ReadValue("CustomResourcesCount", count);
  // ASelf keeps what it held when the stream has no entries, so an empty list is not created here.
  if (count <= 0) return;
  // Filled pair by pair, so a corrupt count allocates nothing ahead of the data.
  auto list = std::make_unique<TStockDictionary>();
  for (std::int32_t n = 1; n <= count; ++n) {
    const std::string nameKey = "CustomResourceName" + IntToStr(n);
    if (!AStream.HasValue(nameKey)) {
      AStream.ErrorValueNotExists(nameKey);
      break;
    }
    const std::string good = AStream.ReadStr(nameKey);
    const std::int32_t amount = ReadSaveInt(AStream, "CustomResourceCount" + IntToStr(n), 0, 0, INT32_MAX);
    // ASelf is replaced only after the loop, so a duplicate name leaves the previous list
    // untouched.
    if (list->ContainsKey(good)) throw EListError("Duplicates not allowed");
    list->AddOrSetValue(good, amount);
  }
  ASelf = std::move(list);
}

// --- the calculator -------------------------------------------------------------------------

TBattleCalculator::TBattleCalculator(const TFractionData& AAttack, const TFractionData& ADefend,
                                     const TZoneData& AZone, bool AIsConquest, bool AIsZoneCleaning)
    : FIsConquest(AIsConquest), FIsZoneCleaning(AIsZoneCleaning), FZone(&AZone) {
  // Only the addresses are kept: both fractions and the zone must outlive the calculator.
  FFractions[true] = &AAttack;
  FFractions[false] = &ADefend;
}

// Sets only the starting counts. They become the fighting counts when PreloadUnitData copies them,
// and they stay unchanged through the battle as the base for counting the dead.
void TBattleCalculator::FillUnitsCount(const TRecruits& AInfo, bool AIsAttack) {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    if (AInfo[rank] < 0) RaiseGameDataError("[Other].Exception_50");
    Param(AIsAttack, rank, TUnitParam::upOldCount) = AInfo[rank];
  }
}

// Fills every figure of the unit table except upOldCount, so values set earlier through
// SetUnitData or DoZeroConsume are overwritten. Each side adds up its own fraction's bonus and the
// terrain's, while the buildings' bonuses are kept apart because zone cleaning ignores them.
void TBattleCalculator::PreloadUnitData() {
  const TScenarioInfo& scenario = FZone->Game().Scenario();
  const TBonusesList& terrain = FZone->ZoneInfo().TerrainType()->FullBonuses();
  TSideArray<TBattleBonuses> bonuses;
  bonuses[false] = FFractions[false]->GetBonusForDefenders();
  bonuses[false].Add(terrain.BonusForDefenders());
  bonuses[true] = FFractions[true]->GetBonusForAtackers();
  bonuses[true].Add(terrain.BonusForAtackers());
  TSideArray<TBattleBonuses> buildings;
  buildings[false] = FZone->GetBuildBonusesFor(false);
  buildings[true] = FZone->GetBuildBonusesFor(true);

  for (const bool side : {false, true}) {
    // Weapon, armour and damage bonus are all looked up by the kind of enemy faced, not by the
    // side's own kind.
    const bool enemyGivesParts = GivesParts(*FFractions[!side]);
    const TBattleBonuses& bonus = bonuses[side];
    const TBattleBonuses& building = buildings[side];
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      const TUnitTemplate& unit = FFractions[side]->UnitTemplates(rank);
      const TGoodsInfo& weapon = *scenario.GetGoodsByName(unit.Weapon);
      const TGoodsInfo& armor = *scenario.GetGoodsByName(unit.Armor);
      std::int32_t rangePercent = CheckedAdd(100, bonus.Range);
      if (!FIsZoneCleaning) rangePercent = CheckedAdd(rangePercent, building.Range);
      // The percentage is applied to the weapon's range: bonuses of 15 and 10 give 125, and a
      // range of 10 becomes 12.5, which rounds to the even 12.
      Param(side, rank, TUnitParam::upRange) =
          Round32(static_cast<long double>(CheckedMul(rangePercent, weapon.Range())) / 100);
      Param(side, rank, TUnitParam::upConsum) = weapon.Consum();
      std::int32_t damageBonus = bonus.PVX(enemyGivesParts);
      if (!FIsZoneCleaning) damageBonus = CheckedAdd(damageBonus, building.PVX(enemyGivesParts));
      Param(side, rank, TUnitParam::upDmgBonus) = damageBonus;
      Param(side, rank, TUnitParam::upAtack) = weapon.GetPVX(enemyGivesParts);
      Param(side, rank, TUnitParam::upDefend) = armor.GetPVX(enemyGivesParts);
      Param(side, rank, TUnitParam::upMass) = armor.Mass();
      Param(side, rank, TUnitParam::upCurrentCount) = Param(side, rank, TUnitParam::upOldCount);
    }
  }
}

// With no consumption a rank fires with all its units whatever the supplies. PreloadUnitData sets
// upConsum again, so this lasts only if Calculate is then called with AlreadyLoaded true.
void TBattleCalculator::DoZeroConsume(bool AIsAttack) {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) Param(AIsAttack, rank, TUnitParam::upConsum) = 0;
}

std::int32_t TBattleCalculator::UnitData(bool AIsAttack, TTypeRecruit ARank, TUnitParam AParam) const {
  return Param(AIsAttack, ARank, AParam);
}

void TBattleCalculator::SetUnitData(bool AIsAttack, TTypeRecruit ARank, TUnitParam AParam, std::int32_t AValue) {
  Param(AIsAttack, ARank, AParam) = AValue;
}

std::int32_t TBattleCalculator::GetAllCountUnitsOfFractionInBattle(bool AIsAttack) const {
  std::int32_t result = 0;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    result = CheckedAdd(result, Param(AIsAttack, rank, TUnitParam::upCurrentCount));
  return result;
}

// Supplies for a single unit of one living rank are enough. Range is not looked at, so a side
// whose only such rank has range 0 still counts as able to shoot.
bool TBattleCalculator::GetCanShootUnitsFraction(bool AIsAttack) const {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    if (Param(AIsAttack, rank, TUnitParam::upCurrentCount) >= 1 &&
        SuppliesFrac[AIsAttack] >= Param(AIsAttack, rank, TUnitParam::upConsum))
      return true;
  return false;
}

// Without conquest the battle is a single round. A conquest goes on while the attacker can shoot
// and defenders remain; whether the defender can shoot plays no part.
bool TBattleCalculator::GetStopBattle() const {
  return !(FIsConquest && GetCanShootUnitsFraction(true) && GetAllCountUnitsOfFractionInBattle(false) > 0);
}

// Holds everything a round can change that carries over to the next one. The ready flags are left
// out because PlayRound rebuilds them at its start.
TBattleCalculator::TBattleState TBattleCalculator::State() const {
  TBattleState state;
  for (const bool side : {false, true}) {
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      state.Counts[side][rank] = Param(side, rank, TUnitParam::upCurrentCount);
    state.Supplies[side] = SuppliesFrac[side];
    state.Medics[side] = MedicFrac[side];
    state.Saves[side] = SuppliesLimits[side];
  }
  return state;
}

TBattleResult TBattleCalculator::Calculate(bool AlreadyLoaded) {
  TBattleResult result;
  for (const bool side : {false, true}) {
    const TFractionData& fraction = *FFractions[side];
    SuppliesLimits[side] = SuppliesLimitsForUnits;
    // Supplies limit the firing of both sides, even of one that gives parts and so has no supplies
    // reported in the result.
    SuppliesFrac[side] = fraction.GetResources(TFractionResources::frSupplies);
    MedicFrac[side] = GivesParts(fraction) ? 0 : fraction.GetResources(TFractionResources::frMedic);
  }
  if (!AlreadyLoaded) PreloadUnitData();

  // A round that changes nothing would be played again identically for ever: the battle is
  // decided as it stands. A round that changes only supplies starts a drain that ends by the
  // rule, however long it lasts: its whole rounds are counted through at once.
  FRoundsPlayed = 0;
  // One round is fought before any test. played counts loop passes, while FRoundsPlayed also
  // includes the rounds skipped at once.
  for (std::int32_t played = 1;; ++played) {
    const TBattleState before = State();
    PlayRound();
    ++FRoundsPlayed;
    if (GetStopBattle()) break;
    const TBattleState after = State();
    if (after == before || played >= RoundsLimit) break;
    // With counts, medics and saves unchanged, the next round has the same shots and damage, and
    // only the supplies move on.
    if (after.Counts == before.Counts && after.Medics == before.Medics && after.Saves == before.Saves) {
      FRoundsPlayed += SkipSupplyRounds();
      // The skipped rounds may have left the attacker too few supplies for any shot.
      if (GetStopBattle()) break;
    }
  }

  const bool attackerLeft = GetAllCountUnitsOfFractionInBattle(true) > 0;
  const bool defenderLeft = GetAllCountUnitsOfFractionInBattle(false) > 0;
  // A draw covers two cases: both sides still have units, or neither has.
  if (attackerLeft && !defenderLeft)
    result.BattleResult = TBattleFinal::brVictory;
  else if (!attackerLeft && defenderLeft)
    result.BattleResult = TBattleFinal::brDefeat;
  else
    result.BattleResult = TBattleFinal::brDraw;

  for (const bool side : {false, true}) {
    const TFractionData& fraction = *FFractions[side];
    if (!GivesParts(fraction)) {
      // The result holds what was used up, not what remains. A side that gives parts keeps the
      // result's initial values.
      result.Supplies[side] = CheckedSub(fraction.GetResources(TFractionResources::frSupplies), SuppliesFrac[side]);
      result.Medic[side] = CheckedSub(fraction.GetResources(TFractionResources::frMedic), MedicFrac[side]);
    }
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      result.UnitsCount[side][rank] = Param(side, rank, TUnitParam::upCurrentCount);
  }

  // The winner alone takes booty; after a draw each side is paid for the enemies it killed.
  switch (result.BattleResult) {
    case TBattleFinal::brVictory:
      FillBounty(result, true);
      break;
    case TBattleFinal::brDefeat:
      FillBounty(result, false);
      break;
    case TBattleFinal::brDraw:
      FillBounty(result, true);
      FillBounty(result, false);
      break;
  }
  return result;
}

namespace {

// The rank with the greatest AValue among those AEligible, the higher rank on a tie; false
// when none is eligible.
template <class TEligible, class TValue>
bool HighestRank(TEligible AEligible, TValue AValue, TTypeRecruit& ARank) {
  bool found = false;
  std::int32_t best = 0;
  // From the highest rank down, so a lower rank must be strictly greater to take over.
  for (std::int32_t r = TEnumInfo<TTypeRecruit>::Count - 1; r >= 0; --r) {
    const TTypeRecruit rank = static_cast<TTypeRecruit>(r);
    // The first eligible rank is taken whatever its value, so the initial best never competes.
    // With values 5, 7, 7, 3 for ranks 0 to 3, rank 3 is taken first, rank 2 replaces it, and rank
    // 1 only ties, so rank 2 wins.
    if (!AEligible(rank) || (found && AValue(rank) <= best)) continue;
    found = true;
    best = AValue(rank);
    ARank = rank;
  }
  return found;
}

}  // namespace

// A set flag in arrayOfShooter means the rank has fired or could not fire this round. Of the
// others the longest range goes first, and a rank with range 0 or less is not chosen.
bool TBattleCalculator::FindShooter(bool AIsAttack, TTypeRecruit& ARank) const {
  const auto range = [&](TTypeRecruit ARankOf) { return Param(AIsAttack, ARankOf, TUnitParam::upRange); };
  return HighestRank([&](TTypeRecruit ARankOf) { return !arrayOfShooter[AIsAttack][ARankOf] && range(ARankOf) > 0; },
                     range, ARank);
}

// AIsAttack names the side being hit: its living rank with the heaviest armour takes the damage
// first.
bool TBattleCalculator::FindTarget(bool AIsAttack, TTypeRecruit& ARank) const {
  return HighestRank(
      [&](TTypeRecruit ARankOf) { return Param(AIsAttack, ARankOf, TUnitParam::upCurrentCount) > 0; },
      [&](TTypeRecruit ARankOf) { return Param(AIsAttack, ARankOf, TUnitParam::upMass); }, ARank);
}

// Spends ADamage on one rank after another and returns false only if damage is left when the side
// has no units. Damage that exactly kills the last unit therefore still returns true.
bool TBattleCalculator::TakeDamage(bool AIsAttack, std::int32_t ADamage) {
  while (ADamage > 0) {
    TTypeRecruit rank{};
    if (!FindTarget(AIsAttack, rank)) return false;
    std::int32_t& count = Param(AIsAttack, rank, TUnitParam::upCurrentCount);
    const std::int32_t defend = Param(AIsAttack, rank, TUnitParam::upDefend);
    const std::int32_t total = CheckedMul(count, defend);
    const std::int32_t left = CheckedSub(total, ADamage);
    // Goes to zero or below when the rank absorbs the hit, which ends the loop after this pass.
    ADamage = CheckedSub(ADamage, total);
    // A rank without defence is wiped out by any damage and absorbs none of it, and this test also
    // keeps the division below from dividing by zero.
    if (defend <= 0 || left <= 0) {
      count = 0;
      continue;
    }
    // Ten units of defence 5 hit for 23 have 27 of 50 left: 27 / 5 keeps 5 units, and the
    // remainder 2 is the wounded one. A medic brings the count back to 6, at the cost of one medic
    // and one of the rank's saves.
    count = left / defend;
    // One unit is wounded, not killed: a medic may save it, within the rank's saves.
    if (left % defend > 0 && MedicFrac[AIsAttack] > 0 && SuppliesLimits[AIsAttack][rank] > 0) {
      --MedicFrac[AIsAttack];
      --SuppliesLimits[AIsAttack][rank];
      ++count;
    }
  }
  return true;
}

void TBattleCalculator::PlayRound() {
  // Readiness is fixed before the first shot. A rank killed or left short of supplies later in the
  // round still gets its turn, but fires with fewer units or none.
  for (const bool side : {false, true})
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      arrayOfShooter[side][rank] = Param(side, rank, TUnitParam::upCurrentCount) <= 0 ||
                                   SuppliesFrac[side] < Param(side, rank, TUnitParam::upConsum);
  for (;;) {
    TTypeRecruit attackRank{};
    TTypeRecruit defendRank{};
    const bool attackReady = FindShooter(true, attackRank);
    const bool defendReady = FindShooter(false, defendRank);
    if (!attackReady && !defendReady) return;
    // At equal range the attacker fires first, and its hits reduce the defenders before they
    // answer.
    const bool side = attackReady && (!defendReady || Param(true, attackRank, TUnitParam::upRange) >=
                                                          Param(false, defendRank, TUnitParam::upRange));
    const TTypeRecruit rank = side ? attackRank : defendRank;
    // Marking the rank before it fires lets each one shoot at most once a round, so the loop ends.
    arrayOfShooter[side][rank] = true;

    const std::int32_t units = Param(side, rank, TUnitParam::upCurrentCount);
    const std::int32_t consum = Param(side, rank, TUnitParam::upConsum);
    // Only the units that can be supplied fire: 10 units using 3 each with 20 supplies give 6
    // shots, costing 18 and leaving 2.
    const std::int32_t firing = consum <= 0 ? units : std::min(units, SuppliesFrac[side] / consum);
    // An enemy already wiped out by an exact hit costs no more supplies.
    if (GetAllCountUnitsOfFractionInBattle(!side) > 0)
      SuppliesFrac[side] = CheckedSub(SuppliesFrac[side], CheckedMul(firing, consum));
    // Exactly this order, in extended precision: attack / 100 x (bonus + 100) x units.
    const long double attack = Param(side, rank, TUnitParam::upAtack);
    const long double percent = CheckedAdd(Param(side, rank, TUnitParam::upDmgBonus), 100);
    // An attack of 20 with bonus 10 and 6 units firing gives 0.2 x 110 x 6 = 132.
    const std::int32_t damage = Round32(attack / 100 * percent * static_cast<long double>(firing));
    // The enemy side is gone, so ranks that have not fired yet neither shoot nor spend supplies.
    if (!TakeDamage(!side, damage)) return;
  }
}

// Counts how many more rounds would repeat the last one in full, charges their supplies at once
// and returns that number. It relies on Calculate having seen a round that changed only supplies
// and on both sides still having units, so that each skipped round would really be paid for. The
// round in which some rank can no longer fire in full is left to PlayRound.
std::int64_t TBattleCalculator::SkipSupplyRounds() {
  // Per side, the ranks that fire in a round in their order (range, then the higher rank),
  // what a round costs (Drain) and the supplies it needs to fire in full (Need).
  std::int64_t skip = INT64_MAX;
  TSideArray<std::int64_t> drain{};
  for (const bool side : {false, true}) {
    struct TShot {
      std::int32_t Range;
      std::int32_t Rank;
      std::int64_t Cost;
    };
    std::vector<TShot> shots;
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      const std::int32_t units = Param(side, rank, TUnitParam::upCurrentCount);
      const std::int32_t consum = Param(side, rank, TUnitParam::upConsum);
      const std::int32_t range = Param(side, rank, TUnitParam::upRange);
      // The same conditions by which PlayRound and FindShooter let a rank fire.
      if (units <= 0 || range <= 0 || SuppliesFrac[side] < consum) continue;
      // A negative consumption would add supplies, so the rounds are not a plain drain and must be
      // played out.
      if (consum < 0) return 0;
      shots.push_back({range, Ord(rank), std::int64_t{units} * consum});
    }
    std::stable_sort(shots.begin(), shots.end(), [](const TShot& A, const TShot& B) {
      return A.Range != B.Range ? A.Range > B.Range : A.Rank > B.Rank;
    });
    std::int64_t need = 0;
    for (const TShot& shot : shots) {
      need = std::max(need, drain[side] + shot.Cost);
      drain[side] += shot.Cost;
    }
    if (drain[side] == 0) continue;  // this side spends nothing more
    if (SuppliesFrac[side] < need) return 0;
    // Shots costing 30 and 20 make drain and need both 50. With 130 supplies that is (130 - 50) /
    // 50 + 1 = 2 rounds, leaving 30, too little for a third in full. The side that runs short
    // first sets the limit for both.
    skip = std::min(skip, (SuppliesFrac[side] - need) / drain[side] + 1);
  }
  // Neither side spends anything, so there is no drain to count through.
  if (skip == INT64_MAX) return 0;
  // Both sides pay for the same number of rounds. The limit above keeps skip x drain within each
  // side's supplies, so the result is not negative.
  for (const bool side : {false, true})
    SuppliesFrac[side] = static_cast<std::int32_t>(SuppliesFrac[side] - skip * drain[side]);
  return skip;
}

// AIsAttack is the side that receives the booty, and the dead counted are those of the other side.
// A unit saved by a medic is back in the current count and earns nothing.
void TBattleCalculator::FillBounty(TBattleResult& AResult, bool AIsAttack) const {
  const TFractionData& fraction = *FFractions[AIsAttack];
  TRecruits killed{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    killed[rank] = CheckedSub(Param(!AIsAttack, rank, TUnitParam::upOldCount),
                              Param(!AIsAttack, rank, TUnitParam::upCurrentCount));
  std::array<std::int32_t, 3>& bounty = AResult.Bounty[AIsAttack];

  if (GivesParts(*FFractions[!AIsAttack])) {
    const std::int32_t m =
        CheckedAdd(CheckedAdd(FZone->GetBuildBonusBootyParts(), GetBonusBootyPartsWithoutZoneInt(fraction)), 1);
    // With building and fraction bonuses of 1 each, m is 3, so 4 novices and 2 skilled killed give
    // 18 low parts. The building bonus applies here to whichever side is paid.
    bounty[0] = CheckedMul(CheckedAdd(killed[TTypeRecruit::trNovice], killed[TTypeRecruit::trSkilled]), m);
    bounty[1] = CheckedMul(killed[TTypeRecruit::trVeteran], m);
    bounty[2] = CheckedMul(killed[TTypeRecruit::trMaster], m);
    return;
  }
  std::int32_t m = GetBonusBootyCashWithoutZoneInt(fraction);
  // True for the attacker after a victory and for the defender after a defeat or a draw; only that
  // side gets the buildings' cash bonus.
  const bool holdsZone = (AResult.BattleResult == TBattleFinal::brVictory) == AIsAttack;
  if (holdsZone) m = CheckedAdd(m, FZone->GetBuildBonusBootyCash());
  const std::int32_t based = FZone->Game().Constants().BasedCashBooty();
  std::int32_t money = 0;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    // A base of 10, the rank with ordinal 1 and m = 1 give 10 x 2 x 2 = 40 per unit, so three dead
    // pay 120.
    const std::int32_t perUnit = CheckedMul(CheckedMul(based, Ord(rank) + 1), CheckedAdd(m, 1));
    money = CheckedAdd(money, CheckedMul(perUnit, killed[rank]));
  }
  // Money uses only the first entry, the one AppendBounty reads for an enemy that does not give
  // parts.
  bounty[0] = money;
}
