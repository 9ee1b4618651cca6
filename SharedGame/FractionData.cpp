/*
 * Reads a fraction's running state from a save stream, writes it back, and gives guarded access to
 * its limits and rule branches. Loading takes two passes: Load resets the limits to the scenario's
 * base and fills stock, upgrades, ideology, people and rules; LoadFinal then sets the main zone
 * and adds the remaining limit bonuses. LoadFinal adds to the sums without resetting them, so it
 * must run once after each Load. The limits themselves are not written, because the two passes
 * rebuild them from what is saved.
 */
#include "SharedGame/FractionData.h"

#include <algorithm>

#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "core/Checked.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

TFractionData::TFractionData(TGameData& AGame, const TFractionInfo& AInfo) : FGame(&AGame), FInfo(&AInfo) {}

TFractionData::~TFractionData() = default;

const std::string& TFractionData::GetIdentificator() const { return FInfo->Identificator(); }

std::int32_t TFractionData::FractionIndex() const { return FInfo->ID(); }

std::int32_t TFractionData::LimitResources(TFractionLimitedResources AIndex) const {
  return std::max(FLimitResources[AIndex], 0);
}

void TFractionData::SetLimitResources(TFractionLimitedResources AIndex, std::int32_t AValue) {
  // The sum is kept as it is, so taking back a bonus that went below 0 restores the limit.
  FLimitResources[AIndex] = AValue;
  FOnLimitResorceChanged.Notify(this, AIndex);
}

std::int32_t TFractionData::Rules(std::int32_t ALevel) const {
  // Levels 1 to 4 map to indexes 0 to 3. Level 0 becomes -1 and fails here, before the cast could
  // turn it into a huge index.
  CheckIndexRange(ALevel - 1, 4);
  return FRules[static_cast<std::size_t>(ALevel - 1)];
}

void TFractionData::SetKnownData(std::unique_ptr<TFractionKnownData> AValue) {
  FKnownData = std::move(AValue);
  // The profile follows the ideology held at this moment, so the ideology must be set first. A
  // null value just drops the old knowledge.
  if (FKnownData) FKnownData->SetAIInfo(FInfo->GetAI(FIdeology));
}

std::string TFractionData::GroupTrader() const { return Identificator() + "-" + FIdeology->Identificator(); }

void TFractionData::Load(TGameStream& AStream) {
  const TScenarioInfo& scenario = FGame->Scenario();
  const std::string& fraction = Identificator();
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    TUnitTemplate& unit = FUnitTemplates[rank];
    // Ranks count from 0 and their keys from 1, so the first rank is read from the fraction's
    // identifier plus "-1". The identifier read here is the prefix of the four keys below, so it
    // must come first.
    unit.Identificator = AStream.ReadStr("Group-UnitIndex", fraction + "-" + IntToStr(Ord(rank) + 1));
    const TStreamBlock block(AStream, "Units-About");
    const std::string& id = unit.Identificator;
    unit.Title = AStream.ReadStr(id + "-Name");
    unit.Image = AnsiLowerCase(AStream.ReadStr(id + "-Img"));
    unit.Weapon = AnsiLowerCase(AStream.ReadStr(id + "-Weapon"));
    unit.Armor = AnsiLowerCase(AStream.ReadStr(id + "-Armor"));
  }
  // Starts again from the base limits before the upgrades below add their bonuses; done later, it
  // would wipe those bonuses out.
  FLimitResources = FInfo->LimitResources();
  FStock.Clear();
  {
    const TStreamBlock block(AStream, "Group-Resources");
    // Walks the scenario's goods, so a stored good the scenario lacks is not looked up, and the
    // cleared stock fills in the scenario's order.
    for (const TGoodsInfo* good : scenario.Goods())
      FStock.AddOrSetValue(good->Identificator(),
                           ReadSaveInt(AStream, fraction + "-" + good->Identificator(), 0, 0, INT32_MAX));
  }
  {
    const TStreamBlock block(AStream, "Group-Upgrades");
    FUpgrades.Clear();
    for (const std::string& upgrade : AStream.ReadStrArray(fraction)) AddUpgrade(upgrade);
  }
  {
    const TStreamBlock block(AStream, "Group-Ideology");
    FIdeology = scenario.GetIdeologyByName(AStream.ReadStrWithDefault(fraction, "unknow"));
  }
  {
    const TStreamBlock block(AStream, "Group-Ideology-Percent");
    std::int32_t sum = 0;
    // The default compares with the ideology just read: with no shares stored, the current one
    // gets 100, the others 0, and the sum is 100.
    for (const TIdeologyInfo* ideology : scenario.Ideologies()) {
      // Stored as read: shares that do not add up to 100 are reported below and play goes on.
      const std::int32_t share =
          AStream.ReadInt(fraction + "-" + ideology->Identificator(), ideology == FIdeology ? 100 : 0);
      SetIdeologyPercent(ideology->Identificator(), share);
      sum = CheckedAdd(sum, share);
    }
    if (sum != 100) ReportDataError("[Other].Exception_52", fraction, sum);
  }
  FAdvisor = scenario.GetAdvisorByName(AStream.ReadStr("Group-Advisor", fraction));
  FLeader = scenario.GetLeaderByName(AStream.ReadStr("Group-Leaders", fraction));
  {
    const TStreamBlock block(AStream, "Group-Rules");
    // Taken unchecked here; LoadFinal refuses a branch outside 1 to 5 before using it.
    for (std::int32_t level = 1; level <= 4; ++level)
      FRules[static_cast<std::size_t>(level - 1)] = AStream.ReadInt(fraction + "-Rule" + IntToStr(level));
  }
  const TStreamBlock block(AStream, "ProcessedItemCount");
  FProcessedItemCount = ReadSaveInt(AStream, fraction, 0, 0, INT32_MAX);
}

void TFractionData::Save(TGameStream& AStream) const {
  const TScenarioInfo& scenario = FGame->Scenario();
  const std::string& fraction = Identificator();
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const TUnitTemplate& unit = FUnitTemplates[rank];
    AStream.WriteValue("Group-UnitIndex", fraction + "-" + IntToStr(Ord(rank) + 1), unit.Identificator);
    const TStreamBlock block(AStream, "Units-About");
    AStream.WriteValue(unit.Identificator + "-Name", unit.Title);
    AStream.WriteValue(unit.Identificator + "-Img", unit.Image);
    AStream.WriteValue(unit.Identificator + "-Weapon", unit.Weapon);
    AStream.WriteValue(unit.Identificator + "-Armor", unit.Armor);
  }
  {
    const TStreamBlock block(AStream, "Group-Resources");
    // Writes an entry for each scenario good, with 0 for one the fraction does not hold.
    for (const TGoodsInfo* good : scenario.Goods())
      AStream.WriteValue(fraction + "-" + good->Identificator(), GetStock(good->Identificator()));
  }
  AStream.WriteValue("Group-Upgrades", fraction, FUpgrades.ToArray());
  AStream.WriteValue("Group-Ideology", fraction, FIdeology->Identificator());
  {
    const TStreamBlock block(AStream, "Group-Ideology-Percent");
    for (const TIdeologyInfo* ideology : scenario.Ideologies())
      AStream.WriteValue(fraction + "-" + ideology->Identificator(),
                         FIdeologyPercent.ValueOr(ideology->Identificator(), 0));
  }
  AStream.WriteValue("Group-Advisor", fraction, FAdvisor->Identificator());
  AStream.WriteValue("Group-Leaders", fraction, FLeader->Identificator());
  {
    const TStreamBlock block(AStream, "Group-Rules");
    for (std::int32_t level = 1; level <= 4; ++level)
      AStream.WriteValue(fraction + "-Rule" + IntToStr(level), FRules[static_cast<std::size_t>(level - 1)]);
  }
  AStream.WriteValue("ProcessedItemCount", fraction, FProcessedItemCount);
}

void TFractionData::SaveFinal(TGameStream& AStream) const {
  // 0 stands for no main zone; LoadFinal looks up a zone only for numbers from 1 up.
  AStream.WriteValue("MainZoneFraction", Identificator(), FMainZone ? FMainZone->ZoneIndex() : 0);
}

void TFractionData::LoadFinal(TGameStream& AStream) {
  const std::string& fraction = Identificator();
  std::int32_t main = 0;
  {
    const TStreamBlock block(AStream, "MainZoneFraction");
    main = AStream.ReadInt(fraction, 0);
  }
  if (main >= 1) {
    TZoneData* zone = FGame->GetZoneData(main);
    // Compares with the zone's owner, so ownership must be restored before this runs.
    if (zone->Owner() != this) ReportDataError("[Other].Exception_51", main, fraction);
    SetMainZone(zone);
  }
  UpdateBonusesStats(FIdeology->FullBonuses(), false);
  UpdateBonusesStats(FAdvisor->FullBonuses(), false);
  UpdateBonusesStats(FLeader->FullBonuses(), false);
  for (std::int32_t level = 1; level <= 4; ++level) {
    const std::int32_t branch = FRules[static_cast<std::size_t>(level - 1)];
    // Checked before ChosenRule, so that a bad branch is raised together with its level and
    // fraction.
    if (branch < 1 || branch > 5) RaiseGameDataError("[Other].Exception_47", level, branch, FractionIndex());
    UpdateBonusesStats(ChosenRule(level).FullBonuses(), false);
  }
  // Depends on the level 1 branch, so it comes after the loop has checked that branch.
  UpdateEnclaveSettings();
}

const TRuleInfo& TFractionData::ChosenRule(std::int32_t ALevel) const {
  return FGame->Scenario().Rules().Rule(ALevel, Rules(ALevel));
}
