/*
 * Applies the effect of a scenario's story or random event to the running game and keeps what came
 * of it for the log and the stream. DefaultProcessEvent first asks MissingPiece whether the
 * objects the effect's type needs are there; if one is not, Skip reports it and the game stays
 * unchanged. Otherwise a switch on the type changes the zone, the fraction or the game, and leaves
 * counts, goods or the battle's result in the event's fields. ProcessProcessedData writes or reads
 * the fields that belong to the type, and the display methods judge an invasion by the same
 * fields.
 */
#include "UnitsGameLogic/StoryEffects.h"

#include <algorithm>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

using C = TGameDataConverter;
using enum TStoryEventType;

bool IsOneOf(TStoryEventType AType, std::initializer_list<TStoryEventType> ATypes) {
  return std::find(ATypes.begin(), ATypes.end(), AType) != ATypes.end();
}

// The effects that keep their count ("RealCount") alone, and those that keep a good too.
bool StoresCount(TStoryEventType AType) {
  // This list and the next decide which fields ProcessProcessedData puts in the stream. Moving a
  // type from one to the other changes the layout that reading expects.
  return IsOneOf(AType, {setRemoveUnits, setAddMutantsActive, setAddMutants, setAddUnits, setRemoveMutantsActive,
                         setRemoveMutants, setChangeIdeologyPercent});
}

bool StoresGood(TStoryEventType AType) {
  return IsOneOf(AType, {setRemoveResources, setRemoveArmor, setRemoveWeapon, setAddResources, setAddArmor,
                         setAddWeapon});
}

// What an effect acts on.
bool NeedsZone(TStoryEventType AType) {
  // A type whose branch in DefaultProcessEvent uses FZone has to be listed here, since the branch
  // itself does not test the pointer.
  return IsOneOf(AType, {setChangeZonaOwner, setInvasion, setMCAttack, setRemoveUnits, setAddMutantsActive,
                         setAddMutants, setDestroy, setAddUnits, setRemoveMutantsActive, setRemoveMutants, setBuild,
                         setCheckBuilding});
}

// The same rule for FFraction. setAvailableAdvisor is absent because it works on the fraction the
// target advisor belongs to, not on FFraction.
bool NeedsFraction(TStoryEventType AType) {
  return IsResourceCheckType(AType) ||
         IsOneOf(AType, {setInvasion, setChangeLeader, setChangeAdvisor, setChangeStatusUpgrade, setRemoveResources,
                         setRemoveArmor, setRemoveWeapon, setAddResources, setAddArmor, setAddWeapon,
                         setChangeIdeologyPercent, setChangeIdeology});
}

// The two kinds of info name their identifier differently; these overloads let the template's Skip
// use either.
std::string Identifier(const TStoryEventInfo& AInfo) { return AInfo.Name(); }
std::string Identifier(const TRandomEventInfo& AInfo) { return AInfo.Identificator(); }

// The scenario's ID serves as the index into the game's fractions. Null comes back for no info and
// for an ID outside the game: with 8 fractions, 0 to 7 pass and 8 does not.
TFractionData* GameFractionOf(const TFractionInfo* AInfo) {
  const TGameData& game = TGameEngine::RunningGame();
  if (!AInfo || AInfo->ID() < 0 || AInfo->ID() >= game.GetFractionsCount()) return nullptr;
  return game.GetFractionData(AInfo->ID());
}

// A + B per rank, or max(0, A - B); every count checked.
TRecruits AddRanks(const TRecruits& A, const TRecruits& B) {
  TRecruits result{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) result[rank] = CheckedAdd(A[rank], B[rank]);
  return result;
}

TRecruits SubtractRanks(const TRecruits& A, const TRecruits& B) {
  TRecruits result{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) result[rank] = std::max(CheckedSub(A[rank], B[rank]), 0);
  return result;
}

std::int32_t Total(const TRecruits& A) {
  std::int32_t total = 0;
  for (const std::int32_t count : A) total = CheckedAdd(total, count);
  return total;
}

// Signed: going from 10 men in total to 7 gives -3. ChangeUnits swaps the arguments when it
// removes, to get a positive count.
std::int32_t Difference(const TRecruits& AFrom, const TRecruits& ATo) { return CheckedSub(Total(ATo), Total(AFrom)); }

// A loaded count below 0 (the invaders' are not clamped when read) stands for none.
TRecruits NotNegative(const TRecruits& A) {
  TRecruits result{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) result[rank] = std::max(A[rank], 0);
  return result;
}

void SubtractResource(TFractionData& AFraction, TFractionResources AResource, std::int32_t AAmount) {
  AFraction.SetResources(AResource, CheckedSub(AFraction.GetResources(AResource), AAmount));
}

}  // namespace

bool IsMutantsFraction(const TFractionData& AFraction) { return SameText(AFraction.Identificator(), "Mutants"); }

// --- display ------------------------------------------------------------------------------

template <class T>
TColor TSpecificEventBase<T>::GetColor() const {
  // brVictory is the invader's victory, since ProcessInvasion hands over the zone on it, while
  // FFraction is the defender. The other colour therefore marks an invasion the active player has
  // lost.
  const bool lost = FEventInfo && FEventInfo->EventType() == setInvasion &&
                    FBattle.BattleResult == TBattleFinal::brVictory && IsActivePlayer(FFraction);
  return lost ? 0x0045FF : 0xFFFFFF;
}

template <class T>
std::int32_t TSpecificEventBase<T>::GetDetailLevel() const {
  const bool invasion = FEventInfo && FEventInfo->EventType() == setInvasion;
  // An invasion of a fraction other than the active player's gets level 2; an invasion of the
  // player's own, like every other effect, gets 1.
  return invasion && !IsActivePlayer(FFraction) ? 2 : 1;
}

template <class T>
bool TSpecificEventBase<T>::NeedAddToLog() const {
  return FEventInfo && FEventInfo->NeedAddToLog() && TGameEvent::NeedAddToLog();
}

// One pass serves both directions, so reading meets the fields in the order they were written. The
// type selects the fields, so FEventInfo must be known by the time they are read.
template <class T>
void TSpecificEventBase<T>::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TGameEvent::ProcessProcessedData(AStream, IsRead);
  if (!FEventInfo) return;
  const TStoryEventType type = FEventInfo->EventType();
  if (type == setInvasion) {
    C::ProcessValue(AStream, "DefendUnits", FUnits, IsRead);
    FBattle.ProcessConvertation(AStream, IsRead);
    ProcessCustomResourcesListConvertation(FCustomResources, AStream, IsRead);
  } else if (StoresCount(type)) {
    C::ProcessValue(AStream, "RealCount", FRealCount, IsRead);
  } else if (StoresGood(type)) {
    C::ProcessValue(AStream, "RealCount", FRealCount, IsRead);
    C::ProcessValue(AStream, "CustomGoods", FCustomGoods, IsRead);
  }
}

// --- the interpreter ----------------------------------------------------------------------

template <class T>
const char* TSpecificEventBase<T>::MissingPiece() const {
  const T& info = *FEventInfo;
  const TStoryEventType type = info.EventType();
  if (NeedsZone(type) && !FZone) return "Zone";
  if (NeedsFraction(type) && !FFraction) return "Fraction";
  switch (type) {
    case setChangeZonaOwner:
    case setInvasion:
      // The owner is the new holder of the zone or, for an invasion, the attacker; it must take
      // part in this game, not just exist in the scenario.
      if (!GameFractionOf(info.Owner())) return "Participant";
      break;
    case setChangeLeader:
      if (!info.NewLeader()) return "Leader";
      break;
    case setChangeAdvisor:
      if (!info.NewAdvisor()) return "Advisor";
      break;
    case setAvailableAdvisor:
      // Disabling an advisor needs a replacement, because ProcessAvailableAdvisor may have to put
      // one in his place; enabling needs the target alone.
      if (!info.TargetAdvisor() || (!info.TargetAdvisorIsEnabled() && !info.NewAdvisor())) return "Advisor";
      break;
    case setChangeStatusUpgrade:
      if (!info.TargetUpgrade()) return "Upgrade";
      break;
    case setCheckBuilding:
    case setDestroy:
    case setBuild:
      if (!info.Building()) return "Building";
      break;
    case setRemoveResources:
    case setAddResources:
      if (!info.Resource()) return "Good";
      break;
    case setRemoveArmor:
    case setAddArmor:
      if (!UnitGood(true)) return "Good";
      break;
    case setRemoveWeapon:
    case setAddWeapon:
      if (!UnitGood(false)) return "Good";
      break;
    case setChangeIdeologyPercent:
    case setChangeIdeology:
      if (!info.Ideology()) return "Ideology";
      break;
    default:
      if (IsResourceCheckType(type) && !info.Resource()) return "Good";
      break;
  }
  return nullptr;
}

// Reports an effect that cannot run once rather than at each repetition. If the same effect is
// skipped on day 3 and again on day 4, the second event finds the first in the history, with the
// same info and a reason set, and stays quiet. Without a history the report is made each time.
template <class T>
void TSpecificEventBase<T>::Skip(const char* AMissing) {
  // Set even when the report is then suppressed: the mark is what later events look for.
  FSkippedFor = AMissing;
  if (TGameHistoryLog* history = TGameEngine::Events()) {
    for (std::int32_t i = history->GetCount() - 1; i >= 0; --i) {
      const auto* earlier = dynamic_cast<const TSpecificEventBase<T>*>(history->GetEvent(i));
      // This event may already be in the history, and its own mark would otherwise silence its
      // first report.
      if (earlier && earlier != this && earlier->FEventInfo == FEventInfo && !earlier->FSkippedFor.empty()) return;
    }
  }
  const std::string_view type = StoryEventTypes[FEventInfo->EventType()];
  ReportDataError("[Other].EffectSkipped", Identifier(*FEventInfo), type,
                  GameText(std::string("[Other].EffectPiece_") + AMissing));
}

template <class T>
void TSpecificEventBase<T>::DefaultProcessEvent() {
  if (!FEventInfo) return;
  const T& info = *FEventInfo;
  const TStoryEventType type = info.EventType();
  // Checked before anything changes, so an effect that lacks an object leaves no half-made change
  // behind.
  if (const char* missing = MissingPiece()) {
    Skip(missing);
    return;
  }
  TGameData& game = TGameEngine::RunningGame();
  switch (type) {
    case setChangeZonaOwner:
      FZone->SetOwner(GameFractionOf(info.Owner()));
      break;
    case setInvasion:
      ProcessInvasion(FUnits);
      break;
    case setChangeLeader:
      FFraction->SetLeader(info.NewLeader());
      break;
    case setChangeAdvisor:
      FFraction->SetAdvisor(info.NewAdvisor());
      break;
    case setAvailableAdvisor:
      ProcessAvailableAdvisor();
      break;
    case setChangeStatusUpgrade:
      FFraction->AddUpgrade(info.TargetUpgrade()->Identificator());
      break;
    case setChangeStatusBrainPsy:
      game.SetBrainPsyAtive(info.NewStatus());
      break;
    case setChangeStatusBrainMixer:
      game.SetBrainMixerActive(info.NewStatus());
      break;
    case setMCAttack:
    case setRemoveUnits:
      FRealCount = ChangeUnits(false, false);
      break;
    case setRemoveResources:
      FRealCount = RemoveResource(GetNeededCount());
      break;
    case setAddMutantsActive:
      FRealCount = ChangeMutantsActivity(GetNeededCount());
      break;
    case setAddMutants:
      FRealCount = ChangeUnits(true, true);
      break;
    case setRemoveArmor:
    case setRemoveWeapon: {
      FCustomGoods = UnitGood(type == setRemoveArmor);
      const std::int32_t asked = GetNeededCount();
      // Takes no more than there is: a stock of 5 with 8 asked gives 5, with 3 asked gives 3. The
      // inner max turns a negative request into 0 and keeps the upper bound from falling below the
      // lower, which std::clamp requires.
      const std::int32_t taken = std::clamp(FFraction->GetStock(FCustomGoods->Identificator()), 0, std::max(asked, 0));
      FFraction->TakeStock(FCustomGoods->Identificator(), taken);
      FRealCount = taken;
      break;
    }
    case setDestroy:
      if (FZone->HasBuilding(info.Building())) FZone->DestroyBuild(info.Building());
      break;
    case setAddUnits:
      FRealCount = ChangeUnits(false, true);
      break;
    case setAddResources:
      FRealCount = AddResource(GetNeededCount());
      break;
    case setRemoveMutantsActive:
      // Negated twice so that the stored count is positive for a removal: if the percentage falls
      // from 30 to 20, the inner call returns -10 and 10 is kept.
      FRealCount = CheckedNeg(ChangeMutantsActivity(CheckedNeg(GetNeededCount())));
      break;
    case setRemoveMutants:
      FRealCount = ChangeUnits(true, false);
      break;
    case setAddArmor:
    case setAddWeapon: {
      // A negative count adds nothing, so an adding effect cannot drain the stock.
      const std::int32_t count = std::max(GetNeededCount(), 0);
      FCustomGoods = UnitGood(type == setAddArmor);
      FFraction->AddStock(FCustomGoods->Identificator(), count);
      FRealCount = count;
      break;
    }
    case setBuild:
      // An existing building is not built a second time, just as setDestroy leaves a zone without
      // the building alone.
      if (!FZone->HasBuilding(info.Building())) FZone->MakeBuild(info.Building());
      break;
    case setChangeIdeologyPercent:
      FRealCount = AddIdeologyPercent(GetNeededCount());
      break;
    case setChangeIdeology:
      if (FFraction->Ideology() != info.Ideology()) FFraction->SetIdeology(info.Ideology());
      break;
    default:  // no effect of its own: information, map moves, checks, an unknown type
      break;
  }
}

// Adds or removes the info's mutants or troops rank by rank and returns how many really came or
// went. Ranks stop at 0 separately: removing 5 from a rank of 3 leaves 0 and counts 3, and the 2
// left over are not taken from another rank.
template <class T>
std::int32_t TSpecificEventBase<T>::ChangeUnits(bool AMutants, bool AAdd) {
  const TRecruits& before = AMutants ? FZone->Mutants() : FZone->Troops();
  const TRecruits given = NotNegative(AMutants ? FEventInfo->Mutants() : FEventInfo->Troupes());
  const TRecruits after = AAdd ? AddRanks(before, given) : SubtractRanks(before, given);
  // Worked out before the zone is updated, because "before" may refer to the zone's own counts.
  const std::int32_t changed = AAdd ? Difference(before, after) : Difference(after, before);
  if (AMutants)
    FZone->SetMutants(after);
  else
    FZone->SetTroops(after);
  return changed;
}

// Returns the change read back from the zone instead of ADelta, so the count stays true if the
// update applies less than was asked. The result is negative when the percentage falls.
template <class T>
std::int32_t TSpecificEventBase<T>::ChangeMutantsActivity(std::int32_t ADelta) {
  const std::int32_t before = FZone->ActiveMutantsPercent();
  FZone->UpdateActiveMutantsPercent(ADelta);
  return FZone->ActiveMutantsPercent() - before;
}

template <class T>
std::int32_t TSpecificEventBase<T>::AddResource(std::int32_t AValue) {
  // The good is kept in the event because the stream stores it beside the count.
  FCustomGoods = FEventInfo->Resource();
  const std::int32_t count = std::max(AValue, 0);
  FFraction->AddStock(FCustomGoods->Identificator(), count);
  return count;
}

template <class T>
std::int32_t TSpecificEventBase<T>::RemoveResource(std::int32_t AValue) {
  FCustomGoods = FEventInfo->Resource();
  // The same limit as for armor and weapons: between 0 and the amount asked, and never above the
  // stock.
  const std::int32_t taken = std::clamp(FFraction->GetStock(FCustomGoods->Identificator()), 0, std::max(AValue, 0));
  FFraction->TakeStock(FCustomGoods->Identificator(), taken);
  return taken;
}

// Finds the armor or weapon in the fraction's own template for the info's recruit type, so one
// effect can move different goods for different fractions. A template with no such item gives
// null, which MissingPiece reports as a missing "Good" before any stock is touched.
template <class T>
const TGoodsInfo* TSpecificEventBase<T>::UnitGood(bool AArmor) const {
  if (!FFraction) return nullptr;
  const TUnitTemplate& unit = FFraction->UnitTemplates(FEventInfo->TypeRecruit());
  const std::string& good = AArmor ? unit.Armor : unit.Weapon;
  return good.empty() ? nullptr : TGameEngine::RunningScenario().Goods().Find(good);
}

template <class T>
std::int32_t TSpecificEventBase<T>::AddIdeologyPercent(std::int32_t AValue) {
  const std::string& ideology = FEventInfo->Ideology()->Identificator();
  const std::int32_t before = FFraction->GetIdeologyPercent(ideology);
  FFraction->GrowIdeologies(AValue, ideology, 0, "");
  return CheckedSub(before, FFraction->GetIdeologyPercent(ideology));
}

template <class T>
void TSpecificEventBase<T>::ProcessAvailableAdvisor() {
  const TAdvisorInfo* target = FEventInfo->TargetAdvisor();
  const bool enabled = FEventInfo->TargetAdvisorIsEnabled();
  TGameEngine::RunningGame().SetIsAdvisorEnabled(target, enabled);
  TFractionData* holder = GameFractionOf(target->Fraction());
  // The replacement is made just when the target is being disabled and his fraction has him in
  // office. If that fraction is not in this game, holder is null and the availability flag is the
  // whole effect.
  if (holder && holder->Advisor() == target && !enabled) holder->SetAdvisor(FEventInfo->NewAdvisor());
}

// Fights the invasion out at once, the info's troops against AUnits, and settles the zone.
// MissingPiece has made sure of the owner, the fraction and the zone, which are dereferenced here
// untested.
template <class T>
void TSpecificEventBase<T>::ProcessInvasion(const TRecruits& AUnits) {
  TFractionData& invader = *GameFractionOf(FEventInfo->Owner());
  TFractionData& defender = *FFraction;
  TZoneData& zone = *FZone;
  TBattleCalculator battle(invader, defender, zone, true, false);
  // The flag means the attacking side, here and as the index into FBattle's arrays: true is the
  // invader, false the defender.
  battle.FillUnitsCount(NotNegative(FEventInfo->Troupes()), true);
  battle.FillUnitsCount(NotNegative(AUnits), false);
  battle.PreloadUnitData();
  battle.DoZeroConsume(true);
  FBattle = battle.Calculate(true);
  // Both sides pay for medicine and supplies and collect bounty whatever the result, and before a
  // lost main zone costs the defender its resources.
  for (const bool attacker : {true, false}) {
    TFractionData& side = attacker ? invader : defender;
    SubtractResource(side, TFractionResources::frMedic, FBattle.Medic[attacker]);
    SubtractResource(side, TFractionResources::frSupplies, FBattle.Supplies[attacker]);
  }
  FBattle.AppendBounty(true, invader, defender);
  FBattle.AppendBounty(false, defender, invader);
  // Any other result leaves the owner as it was: the defender's survivors stay as the zone's
  // troops, and the invader's are not placed anywhere.
  if (FBattle.BattleResult != TBattleFinal::brVictory) {
    zone.SetTroops(FBattle.UnitsCount[false]);
    return;
  }
  // Tested, and the loot taken, before the zone changes owner below. For any other zone
  // FCustomResources is not filled here.
  if (defender.MainZone() == &zone) {
    FCustomResources = std::make_unique<TOrderedTextDictionary<std::int32_t>>(defender.ProcessLostResources());
    // The mutants take no loot: what the defender lost is gone.
    if (!IsMutantsFraction(invader))
      for (const auto& [good, count] : *FCustomResources) invader.AddStock(good, count);
  }
  zone.SetOwner(&invader);
  zone.SetTroops(FBattle.UnitsCount[true]);
}

// The template's members are defined in this source file, so other files can link just the kinds
// instantiated here. A further kind of info needs a line here and an Identifier overload.
template class TSpecificEventBase<TRandomEventInfo>;
template class TSpecificEventBase<TStoryEventInfo>;
