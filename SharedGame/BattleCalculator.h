#pragma once
// One battle in a zone between a defending and an attacking fraction, resolved on copies of
// the numbers into a result the calling event applies: who won, the units left, the supplies
// and medics spent and the bounty of each side. Every machine of a network game must reach
// the same numbers, so the arithmetic is fixed to the rounding (see BattleCalculator.cpp).
//
// Sides are indexed by Boolean: false the defender, true the attacker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "SharedGame/GameConstants.h"
#include "SharedGame/OrderedTextDictionary.h"

class TFractionData;
class TGameStream;
class TZoneData;

// The outcome, seen from the attacker.
enum class TBattleFinal : std::uint8_t { brDraw, brVictory, brDefeat };
TV_ENUM_INFO(TBattleFinal, 3);

// The figures of one rank of one side in a battle.
enum class TUnitParam : std::uint8_t {
  upOldCount,      // units at the start
  upCurrentCount,  // units now
  upAtack,
  upRange,
  upConsum,  // supplies one unit uses per shot
  upDefend,
  upMass,
  upDmgBonus  // percent
};
TV_ENUM_INFO(TUnitParam, 8);

// A value per side: [false] the defender, [true] the attacker.
template <class T>
struct TSideArray {
  std::array<T, 2> Items{};

  T& operator[](bool AIsAttack) { return Items[AIsAttack ? 1 : 0]; }
  const T& operator[](bool AIsAttack) const { return Items[AIsAttack ? 1 : 0]; }
  bool operator==(const TSideArray&) const = default;
};

struct TBattleResult {
  TBattleFinal BattleResult = TBattleFinal::brDraw;
  // Low, medium and high parts, or money in the first value.
  TSideArray<std::array<std::int32_t, 3>> Bounty{};
  // Spent; 0 for a side whose own booty is parts.
  TSideArray<std::int32_t> Supplies{};
  TSideArray<std::int32_t> Medic{};
  // Units left per rank.
  TSideArray<TRecruits> UnitsCount{};

  // "BattleResult", then per side i (0 the defender, 1 the attacker) "Supplies-i",
  // "Medic-i", "UnitsCount-i-rank" (ranks 0..3) and "Bounty-i-k" (0..2); every key required.
  // Units read below 0 raise EGameDataException (Exception_50).
  void ProcessConvertation(TGameStream& AStream, bool IsRead);
  // Pays side AIsAttack's bounty to AFraction: the three parts when AEnemyFraction's booty is
  // parts, else the money; EIntOverflow instead of wrapping.
  void AppendBounty(bool AIsAttack, TFractionData& AFraction, const TFractionData& AEnemyFraction) const;
  bool operator==(const TBattleResult&) const = default;
};

// The goods a fraction lost, in the stream form of the events that carry them: writing puts
// "CustomResourcesCount" (0 for none) and per pair, numbered from 1, "CustomResourceName" + n
// and "CustomResourceCount" + n. Reading a count above 0 makes a new dictionary of the pairs
// (a missing pair is reported and ends the list); otherwise ASelf stays as it was. A repeated
// identifier raises EListError, a count below 0 EGameDataException. (The dictionary is a
// fraction's TStockDictionary.)
void ProcessCustomResourcesListConvertation(std::unique_ptr<TOrderedTextDictionary<std::int32_t>>& ASelf,
                                            TGameStream& AStream, bool IsRead);

class TBattleCalculator {
 public:
  // A battle plays at most this many rounds one by one. Rounds that only spend supplies are
  // counted through at once, so only a battle whose supplies grow (a negative consumption in
  // the data) can reach the limit; it ends there, decided as it stands.
  static constexpr std::int32_t RoundsLimit = 100000;

  // Reads the fractions, the zone, the scenario and its constants; changes none of them.
  // AIsConquest: rounds repeat until the conquest is decided (false: one round, a shelling);
  // AIsZoneCleaning: the zone's buildings do not count.
  TBattleCalculator(const TFractionData& AAttack, const TFractionData& ADefend, const TZoneData& AZone,
                    bool AIsConquest, bool AIsZoneCleaning);

  // The starting units of one side; a count below 0 raises EGameDataException (Exception_50).
  void FillUnitsCount(const TRecruits& AInfo, bool AIsAttack);
  // Every other figure from the fractions' unit templates, bonuses, terrain and buildings;
  // the current counts start at the starting counts.
  void PreloadUnitData();
  // Units of that side fire without spending supplies (invaders), after PreloadUnitData.
  void DoZeroConsume(bool AIsAttack);
  // Plays the battle; runs PreloadUnitData first unless AlreadyLoaded.
  TBattleResult Calculate(bool AlreadyLoaded);

  // The unit table is open, as DoZeroConsume uses it: callers may adjust it between
  // PreloadUnitData and Calculate(true).
  std::int32_t UnitData(bool AIsAttack, TTypeRecruit ARank, TUnitParam AParam) const;
  void SetUnitData(bool AIsAttack, TTypeRecruit ARank, TUnitParam AParam, std::int32_t AValue);
  // The rounds the last Calculate played, those counted through at once included.
  std::int64_t RoundsPlayed() const { return FRoundsPlayed; }

  // The side's current units.
  std::int32_t GetAllCountUnitsOfFractionInBattle(bool AIsAttack) const;
  // Some rank has a unit and the side's supplies cover that rank's consumption.
  bool GetCanShootUnitsFraction(bool AIsAttack) const;
  // Unless a conquest whose attacker can shoot and whose defender has units.
  bool GetStopBattle() const;

 private:
  using TRankTable = TEnumArray<TTypeRecruit, TEnumArray<TUnitParam, std::int32_t>>;

  // What a round can change; a round that leaves it as it was would repeat for ever.
  struct TBattleState {
    TSideArray<TRecruits> Counts;
    TSideArray<std::int32_t> Supplies;
    TSideArray<std::int32_t> Medics;
    TSideArray<TRecruits> Saves;
    bool operator==(const TBattleState&) const = default;
  };

  std::int32_t& Param(bool AIsAttack, TTypeRecruit ARank, TUnitParam AParam) {
    return FUnitData[AIsAttack][ARank][AParam];
  }
  std::int32_t Param(bool AIsAttack, TTypeRecruit ARank, TUnitParam AParam) const {
    return FUnitData[AIsAttack][ARank][AParam];
  }
  TBattleState State() const;
  void PlayRound();
  // After a round that changed only supplies: every later round deals no damage either, so
  // the rounds in which each side's ranks fire in full are counted through at once, up to
  // the first round one side can no longer fire in full. Answers the rounds skipped (0 when
  // a rank gains supplies by firing, where the rounds go on one by one).
  std::int64_t SkipSupplyRounds();
  // The unmarked rank of the side with the greatest range above 0 (the higher rank on a
  // tie); false when there is none.
  bool FindShooter(bool AIsAttack, TTypeRecruit& ARank) const;
  // The rank with units of greatest mass (the higher rank on a tie); false when none.
  bool FindTarget(bool AIsAttack, TTypeRecruit& ARank) const;
  // Deals ADamage to side AIsAttack; false when that side has no units left to take it.
  bool TakeDamage(bool AIsAttack, std::int32_t ADamage);
  void FillBounty(TBattleResult& AResult, bool AIsAttack) const;

  TSideArray<const TFractionData*> FFractions;
  bool FIsConquest;
  bool FIsZoneCleaning;
  const TZoneData* FZone;
  TSideArray<TRankTable> FUnitData{};
  TSideArray<TEnumArray<TTypeRecruit, bool>> arrayOfShooter{};  // shot this round, or cannot
  TSideArray<std::int32_t> SuppliesFrac{};                       // supplies left
  TSideArray<std::int32_t> MedicFrac{};                          // medics left
  TSideArray<TRecruits> SuppliesLimits{};                        // medic saves left per rank
  std::int64_t FRoundsPlayed = 0;
};
