/*
 * Fills the bonus block from the reader's current block and provides the arithmetic and text for
 * the battle bonuses inside it. Load writes the attacker and defender values through references
 * into BonusFor, so both sides share one array. Reading, adding and describing are independent of
 * each other and may happen in any order.
 */
#include "SharedGame/Bonuses.h"

#include "SharedGame/ScenarioObjects.h"
#include "core/Checked.h"
#include "core/GameStream.h"

void TBattleBonuses::Add(const TBattleBonuses& b) {
  // The sums are stored one by one, so an overflow at Range leaves PVP and PVM already raised.
  PVP = CheckedAdd(PVP, b.PVP);
  PVM = CheckedAdd(PVM, b.PVM);
  Range = CheckedAdd(Range, b.Range);
}

std::string TBattleBonuses::GenerateDescription(std::int32_t AOffset, std::string_view ADelimeter) const {
  std::string result;
  const std::int32_t values[] = {PVP, PVM, Range};
  for (std::int32_t i = 0; i < 3; ++i) {
    // A skipped zero still uses up its number: with AOffset 1, PVP 0, PVM 10 and Range 2 the lines
    // come from StatsHint3 and StatsHint5.
    if (values[i] == 0) continue;
    if (!result.empty()) result += ADelimeter;
    const TFormatArg value[] = {values[i]};
    result += KeyText("[Common_Strings].StatsHint" + IntToStr(CheckedAdd(AOffset, 2 * i)), value);
  }
  return result;
}

void TBonusesList::Load(TGameStream& AReader) {
  // Key spellings such as "LimitComands" belong to the data format; a changed spelling here would
  // quietly give 0.
  CommandsLimit = AReader.ReadInt("LimitComands", 0);
  for (TTypeRecruit rank : EnumValues<TTypeRecruit>())
    RecruitsLimit[rank] = AReader.ReadInt("LimitRecruit-" + std::string(UnitTypes[rank]), 0);
  for (TTypeRecruit rank : EnumValues<TTypeRecruit>())
    Recruits[rank] = AReader.ReadInt("Recruit-" + std::string(UnitTypes[rank]), 0);
  SpyBonus = AReader.ReadInt("BonusForSpy", 0);
  SearchArtsBonus = AReader.ReadInt("BonusSearchArts", 0);
  EnemySpyBonus = AReader.ReadInt("BonusForEnemySpy", 0);
  BonusForAtackers().PVP = AReader.ReadInt("BonusDamagePVPForAtackers", 0);
  BonusForAtackers().PVM = AReader.ReadInt("BonusDamagePVMForAtackers", 0);
  BonusForAtackers().Range = AReader.ReadInt("BonusRangeForAtackers", 0);
  Commands = AReader.ReadInt("Comands", 0);
  BonusForDefenders().PVP = AReader.ReadInt("BonusDamagePVPForDefenders", 0);
  BonusForDefenders().PVM = AReader.ReadInt("BonusDamagePVMForDefenders", 0);
  BonusForDefenders().Range = AReader.ReadInt("BonusRangeForDefenders", 0);
  BootyCash = AReader.ReadInt("BootyCash", 0);
  BootyParts = AReader.ReadInt("BootyParts", 0);
  BonusForCostCPSpy = AReader.ReadInt("BonusForCostCPSpy", 0);
  BonusForCostCPAdvisor = AReader.ReadInt("BonusForCostCPAdvisor", 0);
  BonusForCostCPMainBase = AReader.ReadInt("BonusForCostCPMainBase", 0);
  BonusPercentLostResources = AReader.ReadInt("BonusPercentLostResources", 0);
}
