// The rule operations on a fraction: stock and resources, upgrades and limits, the bonus
// sums and costs the actions use, the resources a fallen main base costs, the fraction's
// view of diplomacy, and the texts that depend on its ideology.

#include <algorithm>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "core/Checked.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

// --- stock and resources ---------------------------------------------------------------------

std::int32_t TFractionData::GetStock(std::string_view AStock) const { return FStock.ValueOr(AStock, 0); }

// An absent good fails even for ACount 0, because the entry itself has to exist. This differs from
// comparing GetStock, which reads an absent good as 0.
bool TFractionData::HasStock(std::string_view AStock, std::int32_t ACount) const {
  const std::int32_t* count = FStock.Find(AStock);
  return count && *count >= ACount;
}

// Creates the entry when the good is absent, so adding 0 still leaves a key with count 0, and
// HasStock(good, 0) then holds. The sum is worked out before anything is stored.
std::int32_t TFractionData::AddStock(std::string_view AStock, std::int32_t ACount) {
  TV_ASSERT(ACount >= 0, "Нельзя добавлять отрицательные значение на склад");
  const std::int32_t count = CheckedAdd(GetStock(AStock), ACount);
  FStock.AddOrSetValue(AStock, count);
  NotifyStock(AStock);
  return count;
}

// All or nothing: with 5 in stock, taking 6 returns false, changes nothing and notifies nobody,
// while taking 5 leaves the entry in place at 0. An absent good gives false even when ACount is 0.
bool TFractionData::TakeStock(std::string_view AStock, std::int32_t ACount) {
  TV_ASSERT(ACount >= 0, "Нельзя отнимать отрицательные значение на склад");
  std::int32_t* count = FStock.Find(AStock);
  if (!count || *count < ACount) return false;
  *count -= ACount;
  // Sent after the count is changed, so a subscriber that reads the stock back sees the new value.
  NotifyStock(AStock);
  return true;
}

// Standard resources and ordinary goods share FStock, but listeners subscribe to them separately.
// The name decides which of the two events fires, and resource is used only when the constants
// recognise the name.
void TFractionData::NotifyStock(std::string_view AStock) {
  TFractionResources resource{};
  if (FGame->Constants().IsStandardResource(AStock, resource))
    FOnResorceChanged.Notify(this, resource);
  else
    FOnStorageChanged.Notify(this, std::string(AStock));
}

// A resource has no field of its own: it is the stock entry under the name the constants give it,
// so AddStock and TakeStock on that name change it too. An absent entry reads as 0.
std::int32_t TFractionData::GetResources(TFractionResources AIndex) const {
  return GetStock(FGame->Constants().GetFractionResourcesString(AIndex));
}

// Negative values are stored as 0. The event is raised directly, since the index is already known,
// and it fires even when the value stays the same.
void TFractionData::SetResources(TFractionResources AIndex, std::int32_t Value) {
  FStock.AddOrSetValue(FGame->Constants().GetFractionResourcesString(AIndex), std::max(Value, 0));
  FOnResorceChanged.Notify(this, AIndex);
}

// The limit holds back growth only. With a limit of 100, going from 80 to 130 stores 100, going
// from 120 to 130 leaves 120, and going from 120 to 110 stores 110 although that is still above
// the limit.
void TFractionData::SetResourcesWithLimit(TFractionResources AIndex, TFractionLimitedResources ALimit,
                                          std::int32_t Value) {
  const std::int32_t current = GetResources(AIndex);
  const std::int32_t limit = LimitResources(ALimit);
  if (Value > current && Value > limit) {
    // A resource already at or over its limit is left alone, without an event, so a surplus is not
    // cut down by an attempt to add more.
    if (current < limit) SetResources(AIndex, limit);
    return;
  }
  SetResources(AIndex, Value);
}

// Adds up the recruits of the four ranks held in stock; ranks without an entry count as 0.
std::int32_t TFractionData::GetAllRecruitsCount() const {
  std::int32_t result = 0;
  for (const TFractionResources resource : {TFractionResources::frNovice, TFractionResources::frSkilled,
                                            TFractionResources::frVeteran, TFractionResources::frMaster})
    result = CheckedAdd(result, GetResources(resource));
  return result;
}

// --- upgrades, limits and the bonus sources --------------------------------------------------

void TFractionData::AddUpgrade(std::string_view AName) {
  // The list keeps lower-case names, and HasUpgrade folds its argument the same way, so the
  // spelling of a name does not matter. A repeated upgrade returns early, otherwise its bonus
  // would raise the limits a second time.
  const std::string name = AnsiLowerCase(AName);
  if (HasUpgrade(name)) return;
  // Looked up first, so an unknown name leaves the list as it was.
  const TUpgradeInfo* upgrade = FGame->Scenario().GetUpgradeByName(AName);
  FUpgrades.Add(name);
  // Only these two groups change stored limits, so their bonus is applied once, here. Bonuses of
  // other groups are not stored: GetSummaBonusOfUpgrade adds them up whenever they are asked for.
  if (upgrade->UpgradeGroup() == "UpCRCountLimit") {
    SetLimitResources(TFractionLimitedResources::flrCommands,
                      CheckedAdd(FLimitResources[TFractionLimitedResources::flrCommands], upgrade->Bonus()));
  } else if (upgrade->UpgradeGroup() == "UpRecruitsCountLimit") {
    for (const TFractionLimitedResources limit :
         {TFractionLimitedResources::flrNovice, TFractionLimitedResources::flrSkilled,
          TFractionLimitedResources::flrVeteran, TFractionLimitedResources::flrMaster})
      SetLimitResources(limit, CheckedAdd(FLimitResources[limit], upgrade->Bonus()));
  }
}

bool TFractionData::HasUpgrade(std::string_view AName) const { return FUpgrades.Contains(AnsiLowerCase(AName)); }

// Walks the owned upgrades and adds the bonuses of those in the group, compared without regard to
// case. The result is 0 when none belongs to it.
std::int32_t TFractionData::GetSummaBonusOfUpgrade(std::string_view TypeUpgrade) const {
  std::int32_t result = 0;
  for (const std::string& name : FUpgrades) {
    const TUpgradeInfo* upgrade = FGame->Scenario().GetUpgradeByName(name);
    if (SameText(upgrade->UpgradeGroup(), TypeUpgrade)) result = CheckedAdd(result, upgrade->Bonus());
  }
  return result;
}

// Limits are running totals, so a source that is replaced must be withdrawn with the same list
// that was applied. With a commands limit of 10, of which the old leader gave 3, withdrawing gives
// 7 and a new leader with 5 makes it 12. Other bonuses need no such step, because SumSources
// collects them afresh on each call.
void TFractionData::UpdateBonusesStats(const TBonusesList& ABonuses, bool ADecrise) {
  const auto change = [&](TFractionLimitedResources ALimit, std::int32_t ABonus) {
    const std::int32_t sum = FLimitResources[ALimit];
    SetLimitResources(ALimit, ADecrise ? CheckedSub(sum, ABonus) : CheckedAdd(sum, ABonus));
  };
  change(TFractionLimitedResources::flrCommands, ABonuses.CommandsLimit);
  change(TFractionLimitedResources::flrNovice, ABonuses.RecruitsLimit[TTypeRecruit::trNovice]);
  change(TFractionLimitedResources::flrSkilled, ABonuses.RecruitsLimit[TTypeRecruit::trSkilled]);
  change(TFractionLimitedResources::flrVeteran, ABonuses.RecruitsLimit[TTypeRecruit::trVeteran]);
  change(TFractionLimitedResources::flrMaster, ABonuses.RecruitsLimit[TTypeRecruit::trMaster]);
}

// The old leader's bonuses have to be withdrawn while FLeader still points to him; after the
// assignment his share could no longer be found and would stay in the limits. Both the current
// leader and Value must be non-null.
void TFractionData::SetLeader(const TLeaderInfo* Value) {
  UpdateBonusesStats(FLeader->FullBonuses(), true);
  FLeader = Value;
  UpdateBonusesStats(FLeader->FullBonuses(), false);
}

// Same order as SetLeader: withdraw, replace, apply. Neither the current advisor nor Value may be
// null.
void TFractionData::SetAdvisor(const TAdvisorInfo* Value) {
  UpdateBonusesStats(FAdvisor->FullBonuses(), true);
  FAdvisor = Value;
  UpdateBonusesStats(FAdvisor->FullBonuses(), false);
}

// Withdraws and applies the limit bonuses as SetLeader does, then brings what depends on the
// ideology into line.
void TFractionData::SetIdeology(const TIdeologyInfo* Value) {
  UpdateBonusesStats(FIdeology->FullBonuses(), true);
  FIdeology = Value;
  UpdateBonusesStats(FIdeology->FullBonuses(), false);
  // The AI profile is chosen per ideology, so it has to be looked up again with the new one. A
  // fraction without FKnownData skips this.
  if (FKnownData) FKnownData->SetAIInfo(FInfo->GetAI(FIdeology));
  // Comes last, so listeners find the limits and the AI profile already switched.
  FOnIdeologyChanged.Notify(this);
}

// Levels run from 1 to 4 and branches from 1 to 5. FRules is indexed from zero by level but stores
// the branch counted from one: level 2 with branch 3 puts 3 into FRules[1].
void TFractionData::SetRule(std::int32_t ALevel, std::int32_t ABranch) {
  CheckIndexRange(ALevel - 1, 4);
  CheckIndexRange(ABranch - 1, 5);
  // Must be asked before FRules is written, so that the outgoing rule's bonuses are the ones
  // withdrawn; the same call after the write applies the new rule.
  UpdateBonusesStats(ChosenRule(ALevel).FullBonuses(), true);
  FRules[static_cast<std::size_t>(ALevel - 1)] = ABranch;
  UpdateBonusesStats(ChosenRule(ALevel).FullBonuses(), false);
  // The fraction's per-zone ban lists are matched against the branch of the level 1 rule, so
  // changes at other levels leave the enclave settings as they are.
  if (ALevel == 1) UpdateEnclaveSettings();
}

void TFractionData::IncWorkshopCount() { FWorkShopCount = CheckedAdd(FWorkShopCount, 1); }

void TFractionData::DecWorkshopCount() { FWorkShopCount = CheckedSub(FWorkShopCount, 1); }

// --- bonus sums ------------------------------------------------------------------------------

template <class TField>
std::int32_t TFractionData::SumSources(std::int32_t AStart, TField AField) const {
  // Adds AField of the leader, the advisor, the ideology and the four chosen rules to AStart.
  // Starting from 2, with 1 from the leader, 0 from the advisor, -1 from the ideology and 3 from a
  // single rule, the sum is 5. Upgrades are not among these sources, so callers that want them
  // pass them in as AStart.
  std::int32_t result = CheckedAdd(AStart, AField(FLeader->FullBonuses()));
  result = CheckedAdd(result, AField(FAdvisor->FullBonuses()));
  result = CheckedAdd(result, AField(FIdeology->FullBonuses()));
  for (std::int32_t level = 1; level <= 4; ++level)
    result = CheckedAdd(result, AField(ChosenRule(level).FullBonuses()));
  return result;
}

// Shortcut for plain integer fields of the list. Fields indexed by rank, such as Recruits, need a
// lambda passed to SumSources instead.
std::int32_t TFractionData::SumBonusSources(std::int32_t AStart, std::int32_t TBonusesList::*AField) const {
  return SumSources(AStart, [AField](const TBonusesList& L) { return L.*AField; });
}

// Collects from the same seven sources as SumSources, but merges whole battle bonuses. Index 1 of
// BonusFor is the attacking side and index 0 the defending one.
TBattleBonuses TFractionData::SumBattleSources(bool AIsAttack) const {
  TBattleBonuses result;
  const auto add = [&](const TBonusesList& AList) { result.Add(AList.BonusFor[AIsAttack ? 1 : 0]); };
  add(FLeader->FullBonuses());
  add(FAdvisor->FullBonuses());
  add(FIdeology->FullBonuses());
  for (std::int32_t level = 1; level <= 4; ++level) add(ChosenRule(level).FullBonuses());
  return result;
}

// Upgrades of the reconnaissance group form the starting value, and the other sources are added on
// top.
std::int32_t TFractionData::BonusSpy() const {
  return SumSources(GetSummaBonusOfUpgrade("UpChanceCountForReconnaissance"),
                    [](const TBonusesList& L) { return L.SpyBonus; });
}

std::int32_t TFractionData::BonusSearchArts() const {
  return SumSources(GetSummaBonusOfUpgrade("UpChanceSearchArtsCount"),
                    [](const TBonusesList& L) { return L.SearchArtsBonus; });
}

std::int32_t TFractionData::BonusAntiSpy() const {
  return SumSources(0, [](const TBonusesList& L) { return L.EnemySpyBonus; });
}

// Growth of one rank only; upgrades play no part in it.
std::int32_t TFractionData::BonusRecruitGrowth(TTypeRecruit ARank) const {
  return SumSources(0, [ARank](const TBonusesList& L) { return L.Recruits[ARank]; });
}

std::int32_t TFractionData::GetCostCPSpy() const {
  return SumSources(0, [](const TBonusesList& L) { return L.BonusForCostCPSpy; });
}

// The base cost comes from the scenario constants and the sources only shift it, so a negative
// bonus makes a new advisor cheaper.
std::int32_t TFractionData::GetCostCPAdvisor() const {
  return CheckedAdd(SumSources(0, [](const TBonusesList& L) { return L.BonusForCostCPAdvisor; }),
                    FGame->Constants().BasedCostNewAdvisor());
}

std::int32_t TFractionData::GetCostChangeMainBase() const {
  return SumSources(FGame->Constants().BasedCostChangeMainZone(),
                    [](const TBonusesList& L) { return L.BonusForCostCPMainBase; });
}

// Kept within 0 to 100 whatever the bonuses add up to: a base of 50 with bonuses of -60 gives 0,
// not -10. ProcessLostResources relies on this to never take more than is in stock.
std::int32_t TFractionData::GetPercentLostResources() const {
  return std::clamp(SumSources(FGame->Constants().BasedPercentLostResources(),
                               [](const TBonusesList& L) { return L.BonusPercentLostResources; }),
                    0, 100);
}

TBattleBonuses TFractionData::GetBonusForAtackers() const { return SumBattleSources(true); }

TBattleBonuses TFractionData::GetBonusForDefenders() const { return SumBattleSources(false); }

// Price of the template's weapon and armor plus a surcharge that grows with rank. With goods at
// 300 and 200 and a modifier of 10, the rank with ordinal 2 costs 500 + 10 * 3 = 530. Both names
// must be goods of the scenario, as the lookups are dereferenced.
std::int32_t TFractionData::GetCostOfUnit(TTypeRecruit numUnit) const {
  const TScenarioInfo& scenario = FGame->Scenario();
  const TUnitTemplate& unit = FUnitTemplates[numUnit];
  const std::int32_t goods =
      CheckedAdd(scenario.GetGoodsByName(unit.Weapon)->Cost(), scenario.GetGoodsByName(unit.Armor)->Cost());
  return CheckedAdd(goods, CheckedMul(FGame->Constants().UnitCostModificator(), Ord(numUnit) + 1));
}

// Takes the loss percentage from every good that is not locked and returns what was taken, so the
// caller can pass it on or report it. Goods that lost nothing are absent from the result.
TStockDictionary TFractionData::ProcessLostResources() {
  const std::int32_t percent = GetPercentLostResources();
  TStockDictionary lost;
  // The goods as they stand now; taking changes counts, never the keys.
  const std::vector<TStockDictionary::TEntry> stock = FStock.Entries();
  for (const auto& [good, count] : stock) {
    if (FInfo->Locked(good)) continue;
    // Multiplied before dividing, so nothing is lost ahead of the rounding: 24 at 30 percent is
    // 7.2 and costs 7. A single item at 30 percent is 0.3, rounds to 0 and is skipped by the next
    // check.
    const std::int32_t amount = Round32(static_cast<long double>(CheckedMul(count, percent)) / 100);
    if (amount < 1) continue;
    // The result needs no check: the percentage is at most 100, so the amount cannot exceed the
    // count. TakeStock also raises the event that belongs to the good.
    TakeStock(good, amount);
    lost.AddOrSetValue(good, amount);
  }
  return lost;
}

// --- diplomacy ------------------------------------------------------------------------------

TDiplomacyStatus TFractionData::GetDiplomaticStatus(const TFractionData& AOther) const {
  // The status is kept by the game for a pair of fraction indexes, not in either fraction, so both
  // read and write it there.
  return FGame->GetDiplomaticStatus(FractionIndex(), AOther.FractionIndex());
}

void TFractionData::SetDiplomaticStatus(const TFractionData& AOther, TDiplomacyStatus Value) {
  FGame->SetDiplomaticStatus(FractionIndex(), AOther.FractionIndex(), Value);
}

// Zone positions are refreshed before the event, so listeners do not see positions from the old
// status.
void TFractionData::ChangeDiplomaticStatus(TFractionData* Other) {
  UpdateZonesPosition();
  FOnDiplomaticStatusChanged.Notify(this, Other);
}

// Leaves out this fraction and those no longer alive. Each entry carries the other fraction's
// index with the status, as positions in the result do not match indexes.
std::vector<TFractionDiplomacyStatus> TFractionData::GetAllDiplomaticStatuses() const {
  std::vector<TFractionDiplomacyStatus> result;
  for (std::int32_t i = 0; i < FGame->GetFractionsCount(); ++i) {
    const TFractionData* other = FGame->GetFractionData(i);
    if (other != this && other->IsAlive()) result.emplace_back(i, GetDiplomaticStatus(*other));
  }
  return result;
}

// Goes by status alone, without asking whether the other fraction is alive, unlike
// GetAllDiplomaticStatuses.
std::int32_t TFractionData::GetEnemysCount() const {
  std::int32_t result = 0;
  for (std::int32_t i = 0; i < FGame->GetFractionsCount(); ++i)
    if (IsDiplomacyStatusEquals(FGame->GetDiplomaticStatus(FractionIndex(), i), TDiplomacyStatus::dsWar)) ++result;
  return result;
}

// Uses this fraction's own ideology and permissions only. The other side may answer differently,
// so a deal that needs both sides' consent has to ask both.
bool TFractionData::GetCanTradeWith(const TFractionData& AFraction) const {
  return FInfo->GetCanTradeByDiplomacy(FIdeology, GetDiplomaticStatus(AFraction));
}

bool TFractionData::CanTradeWithOther() const { return FInfo->CanTradeWithOther(FIdeology); }

// --- texts and pictures ---------------------------------------------------------------------

std::string TFractionData::Icon() const { return FInfo->Icon(FIdeology); }

std::string TFractionData::MiniIcon() const { return FInfo->MiniIcon(FIdeology); }

std::string TFractionData::GetTraderImage() const { return FInfo->GetTraderImage(FIdeology); }

std::string TFractionData::GetVictoryImage(TGameEndReason AType) const {
  return FInfo->GetVictoryImage(FIdeology, AType);
}

std::string TFractionData::GetLoseImage(TGameEndReason AType) const { return FInfo->GetLoseImage(FIdeology, AType); }

// Texts take the ideology by reference, so FIdeology must be set. Pictures and voices take the
// pointer, where null stands for the main entry.
std::string TFractionData::GetVictoryText(TGameEndReason AType) const {
  return FInfo->GetVictoryText(*FIdeology, AType);
}

std::string TFractionData::GetLoseText(TGameEndReason AType) const { return FInfo->GetLoseText(*FIdeology, AType); }

std::string TFractionData::ReactionToResponse(TDiplomacyStatus AStatus, bool AConfirmed) const {
  return FInfo->ReactionToResponse(*FIdeology, AStatus, AConfirmed);
}

std::string TFractionData::ReactionToResponseVoice(TDiplomacyStatus AStatus, bool AConfirmed) const {
  return FInfo->ReactionToResponseVoice(FIdeology, AStatus, AConfirmed);
}

std::string TFractionData::ReactionToUnilateralAction(TDiplomacyStatus AStatus) const {
  return FInfo->ReactionToUnilateralAction(*FIdeology, AStatus);
}

std::string TFractionData::ReactionToUnilateralActionVoice(TDiplomacyStatus AStatus) const {
  return FInfo->ReactionToUnilateralActionVoice(FIdeology, AStatus);
}

// --- descriptions ---------------------------------------------------------------------------

namespace {

// Builds a text key from a number: 18 gives "[Common_Strings].StatsHint18". The numbers used below
// therefore tie the code to the entries of the text file.
std::string Hint(std::int32_t ANumber) { return "[Common_Strings].StatsHint" + IntToStr(ANumber); }

// The text of AKey formatted with AArgs (the text and the arguments when they do not fit).
template <class... TArgs>
std::string HintText(const std::string& AKey, const TArgs&... AArgs) {
  // The extra zero keeps the array from having no elements when there are no arguments, which C++
  // does not allow. The span's length leaves it out.
  const TFormatArg args[] = {TFormatArg(AArgs)..., TFormatArg(0)};
  return KeyText(AKey, std::span<const TFormatArg>(args, sizeof...(TArgs)));
}

}  // namespace

// Turns a bonus list into text, one message per non-zero value in a fixed order, joined by
// ADelimeter. The overloads for leaders, ideologies, buildings and rules start from this text and
// add their own parts.
std::string TFractionData::GenerateDescription(const TBonusesList& AList, std::string_view ADelimeter) const {
  std::string result;
  const auto line = [&](std::int32_t AValue, std::int32_t AHint) {
    if (AValue != 0) result = AddMessage(result, HintText(Hint(AHint), AValue), ADelimeter);
  };
  line(AList.SpyBonus, 1);
  line(AList.EnemySpyBonus, 2);
  line(AList.SearchArtsBonus, 3);
  result = AddMessage(result, AList.BonusForAtackers().GenerateDescription(4, ADelimeter), ADelimeter);
  result = AddMessage(result, AList.BonusForDefenders().GenerateDescription(5, ADelimeter), ADelimeter);
  line(AList.Commands, 18);
  line(AList.CommandsLimit, 19);
  line(AList.BootyParts, 20);
  line(AList.BootyCash, 21);
  line(AList.BonusForCostCPSpy, 22);
  line(AList.BonusForCostCPAdvisor, 23);
  line(AList.BonusForCostCPMainBase, 34);
  line(AList.BonusPercentLostResources, 35);
  // The hint number follows the rank: ordinal 2 uses hint 12 here and 16 in the loop for limits.
  // Titles come from this fraction's unit templates, so the same bonuses can read differently for
  // another fraction.
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    if (AList.Recruits[rank] != 0)
      result = AddMessage(result, HintText(Hint(10 + Ord(rank)), FUnitTemplates[rank].Title, AList.Recruits[rank]),
                          ADelimeter);
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    if (AList.RecruitsLimit[rank] != 0)
      result = AddMessage(result, HintText(Hint(14 + Ord(rank)), FUnitTemplates[rank].Title, AList.RecruitsLimit[rank]),
                          ADelimeter);
  return result;
}

std::string TFractionData::GenerateDescription(const TLeaderInfo& ALeader, std::string_view ADelimeter) const {
  std::string result = GenerateDescription(ALeader.FullBonuses(), ADelimeter);
  // "Unknow" is the exact value, apart from case, that marks a leader without an ideology. It must
  // be ruled out first, because the ideology found by name is dereferenced.
  if (!SameText(ALeader.Ideology(), "Unknow"))
    result = AddMessage(result, HintText(Hint(24), FGame->Scenario().GetIdeologyByName(ALeader.Ideology())->Title()),
                        ADelimeter);
  if (ALeader.IdeologyBonus() > 0) result = AddMessage(result, HintText(Hint(25), ALeader.IdeologyBonus()), ADelimeter);
  return result;
}

std::string TFractionData::GenerateDescription(const TIdeologyInfo& AIdeology, std::string_view ADelimeter) const {
  std::string result = GenerateDescription(AIdeology.FullBonuses(), ADelimeter);
  // Branches 1 to 5 use hints 29 to 33, and closed branches are left out.
  for (std::int32_t branch = 1; branch <= 5; ++branch)
    if (AIdeology.CanUseRuleBranch(branch))
      result = AddMessage(result, HintText(Hint(28 + branch), GameText("[Common_Strings].True")), ADelimeter);
  return result;
}

std::string TFractionData::GenerateDescription(const TBuildInfo& ABuild, std::string_view ADelimeter) const {
  std::string bonuses = GenerateDescription(ABuild.FullBonuses(), ADelimeter);
  // A workshop without bonuses names itself alone on the bonuses' line, with no separator first.
  if (ABuild.BuildBonus() == TBuildBonus::bbWorkShop)
    bonuses = AddMessage(bonuses, GameText("[Common_Strings].StatsHintWorkShop"), ADelimeter);
  // The line break is added even when there are no bonuses, so the description is then followed by
  // an empty line.
  return ABuild.Description() + '\r' + bonuses;
}

std::string TFractionData::GenerateDescription(const TRuleInfo& ARule, std::string_view ADelimeter) const {
  std::string result = GenerateDescription(ARule.FullBonuses(), ADelimeter);
  // Only level 1 rules carry the zone restrictions, so the branch is looked up in the fraction's
  // ban lists just for them.
  if (ARule.Level() == 1) {
    using TDisabled = const std::vector<std::int32_t>& (TFractionInfo::*)(TZonePosition) const;
    // The order sets the text numbers: the first entry uses RuleEnclave1 and the last
    // RuleEnclave6. Moving an entry without its text would describe the wrong action.
    static constexpr TDisabled kActions[] = {
        &TFractionInfo::GetDisableAutoSearch, &TFractionInfo::GetDisableManualSearch,
        &TFractionInfo::GetDisableBuilding,   &TFractionInfo::GetDisableAttackingFrom,
        &TFractionInfo::GetDisableArmyMove,   &TFractionInfo::GetDisableRecruting};
    // Each zone position gets one line naming the actions this branch forbids there, separated by
    // commas. A position without bans adds no line.
    for (const TZonePosition position : EnumValues<TZonePosition>()) {
      std::string actions;
      for (std::size_t i = 0; i < std::size(kActions); ++i) {
        const std::vector<std::int32_t>& branches = (FInfo->*kActions[i])(position);
        if (std::find(branches.begin(), branches.end(), ARule.Branch()) != branches.end())
          actions = AddMessage(actions, GameText("[Common_Strings].RuleEnclave" + IntToStr(i + 1)), ", ");
      }
      if (!actions.empty()) result += '\r' + HintText(Hint(36 + Ord(position)), actions);
    }
  }
  // Numbers the rules through all levels, five to a level, from 1 to 20: level 3, branch 2 gives 2
  // * 5 + 2 = 12. The scenario constants name their special rules by this number.
  const std::int32_t number = (ARule.Level() - 1) * 5 + ARule.Branch();
  if (number == FGame->Constants().IndexRuleForMaxAutoSearchArts()) result += '\r' + GameText(Hint(27));
  if (number == FGame->Constants().IndexRuleForPartAutoSearchArts()) result += '\r' + GameText(Hint(28));
  // Higher rules are headed by the title of the level 1 rule of their branch. This is done last
  // because the line goes in front of everything gathered so far.
  if (ARule.Level() > 1)
    result = HintText(Hint(26), FGame->Scenario().Rules().Rule(1, ARule.Branch()).Title()) + '\r' + result;
  return result;
}
