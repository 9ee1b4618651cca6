#pragma once
// The bonus block that ideologies, leaders, advisors, buildings, terrain and rules carry in
// the same shape, and the battle bonuses inside it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "SharedGame/GameConstants.h"

class TGameStream;

// Bonuses to a unit's range and to its damage against players and against mutants.
struct TBattleBonuses {
  std::int32_t Range = 0;
  std::int32_t PVP = 0;
  std::int32_t PVM = 0;

  // The damage bonus against an enemy whose booty is mutant parts (PVM) or not (PVP).
  std::int32_t& PVX(bool AIsParts) { return AIsParts ? PVM : PVP; }
  std::int32_t PVX(bool AIsParts) const { return AIsParts ? PVM : PVP; }
  // Adds PVP, PVM and Range in that order; EIntOverflow instead of wrapping.
  void Add(const TBattleBonuses& b);
  // One line per non-zero bonus (PVP, PVM, Range): the text of "[Common_Strings].StatsHint"
  // followed by AOffset, AOffset + 2 or AOffset + 4, formatted with the value; lines joined
  // by ADelimeter.
  std::string GenerateDescription(std::int32_t AOffset, std::string_view ADelimeter) const;
  bool operator==(const TBattleBonuses&) const = default;
};

// The common bonus block.
struct TBonusesList {
  std::int32_t CommandsLimit = 0;    // added to the limit of command points
  std::int32_t SpyBonus = 0;         // added to the spying chance
  std::int32_t SearchArtsBonus = 0;  // added to the artefact-search chance
  std::int32_t EnemySpyBonus = 0;    // added to enemy spies' chance against the holder
  std::int32_t Commands = 0;         // command points gained per round
  TRecruits RecruitsLimit{};         // added to the per-rank limits of units
  TRecruits Recruits{};              // recruits gained per round
  std::int32_t BootyCash = 0;
  std::int32_t BootyParts = 0;
  std::int32_t BonusForCostCPSpy = 0;
  std::int32_t BonusForCostCPAdvisor = 0;
  std::int32_t BonusForCostCPMainBase = 0;
  std::int32_t BonusPercentLostResources = 0;
  // [false] for defenders, [true] for attackers.
  std::array<TBattleBonuses, 2> BonusFor{};

  TBattleBonuses& BonusForDefenders() { return BonusFor[0]; }
  TBattleBonuses& BonusForAtackers() { return BonusFor[1]; }
  const TBattleBonuses& BonusForDefenders() const { return BonusFor[0]; }
  const TBattleBonuses& BonusForAtackers() const { return BonusFor[1]; }

  // Reads the bonus keys (all integers, default 0) of the current block.
  void Load(TGameStream& AReader);
  bool operator==(const TBonusesList&) const = default;
};
