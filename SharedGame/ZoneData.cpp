/*
 * Keeps what changes in one zone during a game and passes the consequences on to the fraction that
 * owns it. Loading has two steps: Load fills the zone and then hands it to its owner, and
 * LoadFinally links it to its neighbours once they exist. Later, buildings change the owner's
 * bonus totals as they come and go, while the zone's own bonus figures are summed afresh from the
 * building list on request. Questions such as GetBonusForEnemySpy and IsEnabledBuilding go through
 * FOwner without testing it, so the zone needs an owner before they are asked.
 */
#include "SharedGame/ZoneData.h"

#include <algorithm>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "core/Checked.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

TZoneData::TZoneData(TGameData& AGame, std::int32_t AIndex)
    : FGame(&AGame), FIndex(AIndex), FZoneInfo(AGame.Scenario().GetZoneInfo(AIndex)) {
  TV_ASSERT(FZoneInfo, "A zone is numbered from 1");
}

void TZoneData::Load(TGameStream& AStream) {
  // The block name carries the zone's number, such as "Zona7" for zone 7. Save builds the same
  // name and keys, so a key renamed in one must be renamed in the other.
  const TStreamBlock block(AStream, "Zona" + IntToStr(FIndex));
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const std::string number = IntToStr(Ord(rank) + 1);
    FMutants[rank] = AStream.ReadInt("Mutant" + number, 0);
    FTroops[rank] = AStream.ReadInt("Unit" + number, 0);
    // Loading treats a negative count as bad data, unlike UpdateTroops, which turns a negative
    // result into 0.
    if (FMutants[rank] < 0 || FTroops[rank] < 0) RaiseGameDataError("[Other].Exception_50");
  }
  FActiveMutantsPercent = ReadSaveInt(AStream, "MutantsActive", 0, 0, 100);
  // A day before the first (below 0) means long ago: the search clamps the days it counts. Not
  // before kLongAgoSearchDay, so the days since never overflow (an edited save ended the game).
  FLastArtifactSearch = ReadSaveInt(AStream, "NumStepAfterSearchArts", 0, kLongAgoSearchDay, INT32_MAX);
  FNeedUnitsForBlockUpActiveMutants = ReadSaveInt(AStream, "NeedUnitsForBlockUpActiveMutants", 0, 0, INT32_MAX);
  TFractionData* owner = FGame->GetFractionByName(AStream.ReadStr("Owner"));
  const std::int32_t count = ReadSaveInt(AStream, "Buildings-Count", 0, 0, INT32_MAX);
  for (std::int32_t i = 1; i <= count; ++i) {
    const TBuildInfo* build = FGame->Scenario().GetBuildByName(AStream.ReadStr("Build" + IntToStr(i)));
    // A building named twice is kept once, the rule that MakeBuild enforces during play; a second
    // entry would count its bonuses twice in SumBuildings.
    if (!FBuilds.Contains(build)) FBuilds.Add(build);
  }
  // The owner comes last because SetOwner calls AddZone and the owner observers, which can then
  // read the loaded troops and buildings. Set earlier, they would meet a half-filled zone.
  SetOwner(owner);
}

void TZoneData::Save(TGameStream& AStream) const {
  const TStreamBlock block(AStream, "Zona" + IntToStr(FIndex));
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const std::string number = IntToStr(Ord(rank) + 1);
    AStream.WriteValue("Mutant" + number, FMutants[rank]);
    AStream.WriteValue("Unit" + number, FTroops[rank]);
  }
  AStream.WriteValue("MutantsActive", FActiveMutantsPercent);
  AStream.WriteValue("NumStepAfterSearchArts", FLastArtifactSearch);
  AStream.WriteValue("NeedUnitsForBlockUpActiveMutants", FNeedUnitsForBlockUpActiveMutants);
  AStream.WriteValue("Owner", FOwner->Identificator());
  AStream.WriteValue("Buildings-Count", FBuilds.Count());
  // List index 0 is written as "Build1", matching Load, which counts from 1 to "Buildings-Count".
  for (std::int32_t i = 0; i < FBuilds.Count(); ++i)
    AStream.WriteValue("Build" + IntToStr(i + 1), FBuilds[i]->Identificator());
}

// --- buildings ------------------------------------------------------------------------------

void TZoneData::MakeBuild(const TBuildInfo* ABuild) {
  // Tested before anything changes, so a refused building leaves the list, the owner's bonuses and
  // the workshop count as they were.
  if (HasBuilding(ABuild)) RaiseGameDataError("[Other].Exception_13", ABuild->Title());
  FBuilds.Add(ABuild);
  // The flag is false here and true in DestroyBuild, which undoes these same steps. A new effect
  // of a building on its owner needs its counterpart there.
  FOwner->UpdateBonusesStats(ABuild->FullBonuses(), false);
  if (ABuild->BuildBonus() == TBuildBonus::bbWorkShop) FOwner->IncWorkshopCount();
  Call(FOnBuildingsCountChanged);
}

void TZoneData::DestroyBuild(const TBuildInfo* ABuild) {
  if (!HasBuilding(ABuild)) RaiseGameDataError("[Other].Exception_14", ABuild->Title());
  FBuilds.Remove(ABuild);
  FOwner->UpdateBonusesStats(ABuild->FullBonuses(), true);
  if (ABuild->BuildBonus() == TBuildBonus::bbWorkShop) FOwner->DecWorkshopCount();
  // Called last, so the handler finds the list and the owner's figures already in step.
  Call(FOnBuildingsCountChanged);
}

// AField picks one number out of a building's bonuses, and the picks are added up with an overflow
// check at each step. Two buildings giving 5 and 10 make 15; a zone without buildings gives 0.
template <class TField>
std::int32_t TZoneData::SumBuildings(TField AField) const {
  std::int32_t result = 0;
  for (const TBuildInfo* build : FBuilds) result = CheckedAdd(result, AField(build->FullBonuses()));
  return result;
}

std::int32_t TZoneData::GetBuildBonusForSearchArts() const {
  return SumBuildings([](const TBonusesList& L) { return L.SearchArtsBonus; });
}

std::int32_t TZoneData::GetBuildBonusBootyCash() const {
  return SumBuildings([](const TBonusesList& L) { return L.BootyCash; });
}

std::int32_t TZoneData::GetBuildBonusBootyParts() const {
  return SumBuildings([](const TBonusesList& L) { return L.BootyParts; });
}

std::int32_t TZoneData::GetBuildBonusCommands() const {
  return SumBuildings([](const TBonusesList& L) { return L.Commands; });
}

std::int32_t TZoneData::GetBuildBonusRecruit(TTypeRecruit ARank) const {
  return SumBuildings([ARank](const TBonusesList& L) { return L.Recruits[ARank]; });
}

TBattleBonuses TZoneData::GetBuildBonusesFor(bool AIsAttack) const {
  TBattleBonuses result;
  // BonusFor holds the defenders' bonuses at index 0 and the attackers' at index 1.
  for (const TBuildInfo* build : FBuilds) result.Add(build->FullBonuses().BonusFor[AIsAttack ? 1 : 0]);
  return result;
}

std::int32_t TZoneData::GetAllBonusForSearchArts() const {
  const std::int32_t own = CheckedAdd(GetBuildBonusForSearchArts(), FOwner->BonusSearchArts());
  return CheckedAdd(own, FZoneInfo->TerrainType()->FullBonuses().SearchArtsBonus);
}

std::int32_t TZoneData::GetBonusForEnemySpy() const {
  const std::int32_t own = CheckedAdd(FOwner->BonusAntiSpy(), FZoneInfo->TerrainType()->FullBonuses().EnemySpyBonus);
  return CheckedAdd(own, SumBuildings([](const TBonusesList& L) { return L.EnemySpyBonus; }));
}

TRecruits TZoneData::GetRecruits() const {
  // Works on a copy, so the scenario's static figures stay untouched. A zone yielding 3 of a rank,
  // with buildings that add 2, returns 5 for it.
  TRecruits result = FZoneInfo->Recruits();
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    result[rank] = CheckedAdd(result[rank], GetBuildBonusRecruit(rank));
  return result;
}

// --- troops and mutants ---------------------------------------------------------------------

namespace {

std::int32_t Sum(const TRecruits& AValue) {
  std::int32_t result = 0;
  for (const std::int32_t count : AValue) result = CheckedAdd(result, count);
  return result;
}

}  // namespace

std::int32_t TZoneData::GetTroopsCount() const { return Sum(FTroops); }

std::int32_t TZoneData::GetMutantsCount() const { return Sum(FMutants); }

// Weighs higher ranks more heavily: 10 troops of the first rank, 4 of the second and 1 of the
// fourth rate 10*1 + 4*2 + 1*4 = 22.
std::int32_t TZoneData::GetTroopsRating() const {
  std::int32_t result = 0;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    result = CheckedAdd(result, CheckedMul(FTroops[rank], Ord(rank) + 1));
  return result;
}

// Replaces all ranks at once and notifies even when the counts are equal to the old ones, unlike
// SetActiveMutantsPercent.
void TZoneData::SetTroops(const TRecruits& AValue) {
  FTroops = AValue;
  Call(FOnTroopsCountChanged);
}

void TZoneData::SetMutants(const TRecruits& AValue) {
  FMutants = AValue;
  Call(FOnMutantsCountChanged);
}

void TZoneData::UpdateTroops(TTypeRecruit ARank, std::int32_t ADelta) {
  // Taking 8 from 5 troops leaves 0, not -3; the caller is not told of the shortfall.
  FTroops[ARank] = std::max(CheckedAdd(FTroops[ARank], ADelta), 0);
  Call(FOnTroopsCountChanged);
}

void TZoneData::SetActiveMutantsPercent(std::int32_t Value) {
  const std::int32_t percent = std::clamp(Value, 0, 100);
  // The comparison uses the clamped value, so asking for 120 when the zone stands at 100 changes
  // nothing and stays silent.
  if (percent == FActiveMutantsPercent) return;
  FActiveMutantsPercent = percent;
  Call(FOnActiveMutantsPercentChanged);
}

void TZoneData::UpdateActiveMutantsPercent(std::int32_t ADelta) {
  // The sum may leave 0..100 because the setter clamps it: 90 plus 25 is 115 and is stored as 100.
  SetActiveMutantsPercent(CheckedAdd(FActiveMutantsPercent, ADelta));
}

void TZoneData::SetLastArtifactSearch(std::int32_t Value) {
  if (Value == FLastArtifactSearch) return;
  FLastArtifactSearch = Value;
  Call(FOnLastArtifactSearchChanged);
}

// --- owner, links and position --------------------------------------------------------------

void TZoneData::SetOwner(TFractionData* Value) {
  // Without this test, setting the same owner again would remove the zone from his list, add it
  // back and announce a change that never happened.
  if (Value == FOwner) return;
  TFractionData* previous = FOwner;
  // FOwner changes before either fraction is told, so code run from RemoveZone or AddZone already
  // sees the new owner. A null Value leaves the zone unowned and skips AddZone; the observers
  // still receive the previous owner, which is null on a first assignment.
  FOwner = Value;
  if (previous) previous->RemoveZone(this);
  if (FOwner) FOwner->AddZone(this);
  FOnOwnerChanged.Notify(this, previous);
}

void TZoneData::SetOwner(std::string_view AFraction) { SetOwner(FGame->GetFractionByName(AFraction)); }

// Each link is recorded at both ends: if zone 3 leads to zone 5, then 5 becomes outgoing for 3,
// and 3 incoming for 5. The incoming list is filled by other zones, so it is complete only after
// this has run for all of them. It cannot be cleared here, as zones handled earlier may have
// written to it.
void TZoneData::LoadFinally(TGameData& AGame) {
  FOutgoingZones.clear();
  for (const std::int32_t number : FZoneInfo->OutgoingZones()) {
    TZoneData* target = AGame.GetZoneData(number);
    FOutgoingZones.push_back(target);
    target->FIncomingZones.push_back(this);
  }
}

bool TZoneData::CanBeMainBase() const { return !FGame->Scenario().IsZoneWithDisabledMainBase(FIndex); }

// This and the similar queries below let the owner decide from FPosition, so the answers are only
// as fresh as the last SetPosition.
bool TZoneData::IsEnabledArmyMove() const { return FOwner->IsEnabledArmyMove(FPosition); }

bool TZoneData::IsEnabledAttackingFrom() const { return FOwner->IsEnabledAttackingFrom(FPosition); }

bool TZoneData::IsEnabledAutoSearch() const { return FOwner->IsEnabledAutoSearch(FPosition); }

bool TZoneData::IsEnabledBuilding() const { return FOwner->IsEnabledBuilding(FPosition); }

bool TZoneData::IsEnabledManualSearch() const { return FOwner->IsEnabledManualSearch(FPosition); }

bool TZoneData::IsEnabledRecruting() const { return FOwner->IsEnabledRecruting(FPosition); }

// Without fog everything is visible. Otherwise the zone is seen by its owner and his allies, or
// from a zone with a link leading into it; a link that only leads out of it does not help.
bool TZoneData::IsVisibleFor(const TFractionData& AFraction) const {
  if (!FGame->Constants().FogOfWar()) return true;
  const auto friendly = [&](const TFractionData* AOwner) {
    switch (AFraction.GetDiplomaticStatus(*AOwner)) {
      case TDiplomacyStatus::dsSelf:
      case TDiplomacyStatus::dsAlly:
      case TDiplomacyStatus::dsAlwaysAlly:
        return true;
      default:
        return false;
    }
  };
  if (friendly(FOwner)) return true;
  // When troops may move and attack through allies, an ally's neighbouring zone gives sight too.
  // If an enemy zone is reached only from an ally's zone, it is visible under this option and
  // hidden under the others.
  if (FGame->ScenarioSettings()->ThroughAlliesMoveOption() == TThroughAlliesMoveOption::tamoMoveAndAttack)
    return std::any_of(FIncomingZones.begin(), FIncomingZones.end(),
                       [&](const TZoneData* AZone) { return friendly(AZone->Owner()); });
  return std::any_of(FIncomingZones.begin(), FIncomingZones.end(),
                     [&](const TZoneData* AZone) { return AZone->Owner() == &AFraction; });
}

// --- re-arming ------------------------------------------------------------------------------

TArmorDataForUnit::TArmorDataForUnit(TTypeRecruit UnitIndex, std::int32_t Fraction) {
  const TGameData& game = TGameEngine::RunningGame();
  const TScenarioInfo& scenario = game.Scenario();
  const TFractionData& fraction = *game.GetFractionData(Fraction);
  const TUnitTemplate& unit = fraction.UnitTemplates(UnitIndex);
  // The rank's own armour and weapon go in first, without a test of stock or level. This keeps
  // them at index 0, and they are the whole choice when re-arming is disabled.
  Armors.Add(scenario.GetGoodsByName(unit.Armor));
  Weapons.Add(scenario.GetGoodsByName(unit.Weapon));
  const TRearmRule rule = game.Constants().RearmRule();
  if (rule == TRearmRule::trrDisabled) return;
  const std::int32_t level = Ord(UnitIndex) + 1;
  for (const TGoodsInfo* good : scenario.Goods()) {
    // For the third rank, level is 3: the exact rule takes goods of level 3, the other takes
    // levels up to and including 3.
    const bool fits = rule == TRearmRule::trrExactlyTheSame ? good->Level() == level : good->Level() <= level;
    if (!fits || !fraction.HasStock(good->Identificator(), 1)) continue;
    TListRecord<const TGoodsInfo*>* list = SameText(good->Category(), "Armor")    ? &Armors
                                           : SameText(good->Category(), "Weapon") ? &Weapons
                                                                                  : nullptr;
    // The rank's own item is already at index 0, so it is skipped to avoid listing it twice. Goods
    // of other categories have no list.
    if (list && good != (*list)[0]) list->Add(good);
  }
}
