/*
 * Carries out the orders a fraction gives about zones: searching for artefacts, spying, clearing
 * mutants, building and demolishing, giving up a zone, choosing the main base, moving troops and
 * switching the psy installations. CheckResources gathers the reasons for refusal as text, and an
 * empty result lets the order through. DoProcess then pays and changes the game state,
 * dereferencing the zone, creator or building that the check has tested. Where an event has a
 * PostProcess here, it must run before DoProcess, which works from the prices, chances and troop
 * numbers fixed there. ProcessConvertation streams the order itself and ProcessProcessedData its
 * outcome, each handling both reading and writing.
 */
#include "UnitsGameLogic/ZoneActionEvents.h"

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
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/Global.h"
#include "core/Checked.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

using C = TGameDataConverter;
using R = TFractionResources;

std::int32_t Clamp100(std::int32_t AValue) { return AValue < 0 ? 0 : AValue > 100 ? 100 : AValue; }

// One more than the ordinal, so that the rank with ordinal 0 still costs something and still adds
// protection when this value is multiplied or summed.
std::int32_t RankStep(TTypeRecruit ARank) { return Ord(ARank) + 1; }

// Needs a fraction named "Mutants" in the game, because the pointer is dereferenced at once.
TFractionData& MutantsOf(const TGameData& AGame) { return *AGame.GetFractionByName("Mutants"); }

std::string ZoneLine(std::string_view AKey, const TZoneData* AZone) {
  return KeyWith(AKey, {ZoneTitle(AZone), LocationTitle(AZone)});
}

}  // namespace

// --- artefact search ---------------------------------------------------------------------

std::int32_t TSearchArtifactsBase::GetCost() const { return RankStep(FUnitRank); }

// Percent chance from the scenario's base, 5 per rank step, the armour's AntiRad and the zone
// bonus that PostProcess stored. With a base of 20, rank ordinal 2, AntiRad 10 and a bonus of 8
// the sum is 20 + 10 + 5 + 10 + 8 = 53. Missing armour adds nothing.
std::int32_t TSearchArtifactsBase::GetSearchChance() const {
  std::int32_t chance = CheckedAdd(Constants().BasedChanceForSearchArts(), CheckedMul(5, Ord(FUnitRank)));
  chance = CheckedAdd(CheckedAdd(chance, 5), FArmor ? FArmor->AntiRad() : 0);
  return Clamp100(CheckedAdd(chance, FBonusSearchArts));
}

// The zone's danger less the protection of rank, armour and weapon, but not below the scenario's
// floor, so good equipment cannot remove the risk that the floor sets. Danger 60 with rank ordinal
// 1 and PVM values 10 and 15 gives 60 - 27 = 33; danger 20 would give -7 and so returns the floor.
std::int32_t TSearchArtifactsBase::GetChanceOfDeath() const {
  const std::int32_t protection = CheckedAdd(CheckedAdd(RankStep(FUnitRank), FArmor ? FArmor->PVM() : 0),
                                             FWeapon ? FWeapon->PVM() : 0);
  const std::int32_t chance = CheckedSub(FZoneChanceOfDeath, protection);
  const std::int32_t floor = Constants().BasedChanceOfDeathForSearchArts();
  if (chance < floor) return floor;
  return chance > 100 ? 100 : chance;
}

// Shares AChoice + 1 items among the kinds the zone holds. For two kinds and AChoice 2 there are 3
// items, split 2 and 1; a single kind takes all 3. An empty set of kinds returns zeros.
TSearchArtifactsBase::TFound TSearchArtifactsBase::SplitFinds(TArtifactTypes AKinds, std::int32_t AChoice) {
  using enum TArtifactType;
  TFound found{};
  const bool low = AKinds.Contains(atLow), medium = AKinds.Contains(atMedium), high = AKinds.Contains(atHigh);
  if (low && medium && high) {
    // Row AChoice holds AChoice + 1 items in total, from 1 to 5, with the lower classes filled
    // first. A choice outside 0 to 4 takes the nearest row.
    static constexpr TFound kAllKinds[] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}};
    return kAllKinds[AChoice < 0 ? 0 : AChoice > 4 ? 4 : AChoice];
  }
  const std::int32_t n = CheckedAdd(AChoice, 1);
  // Two slots are enough, because a zone with all three kinds has already returned above.
  std::array<std::size_t, 2> kinds{};
  std::size_t count = 0;
  for (const TArtifactType kind : EnumValues<TArtifactType>())
    if (AKinds.Contains(kind) && count < kinds.size()) kinds[count++] = static_cast<std::size_t>(kind);
  if (count == 1) {
    found[kinds[0]] = n;
  } else if (count == 2) {
    // The first kind takes the odd one.
    found[kinds[0]] = n / 2 + n % 2;
    found[kinds[1]] = n / 2;
  }
  return found;
}

TColor TSearchArtifactsBase::GetColor() const { return FIsDead ? 0x0045FF : 0xFFFFFF; }

// Level 3 applies during the creator's own turn; without a lobby or a creator the level is 4.
std::int32_t TSearchArtifactsBase::GetDetailLevel() const {
  TLobbyBase* lobby = TGameEngine::Lobby();
  return lobby && FEventCreator && lobby->IsPlayerTurn(FEventCreator->FractionIndex()) ? 3 : 4;
}

// What PostProcess read from the zone is stored beside the outcome. DoProcess changes the zone's
// troops and its last search step, so the earlier values could not be taken from the zone
// afterwards.
void TSearchArtifactsBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnZoneEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "BonusSearchArts", FBonusSearchArts, IsRead);
  C::ProcessValue(AStream, "NumStepAfterSearchArts", FNumStepAfterSearchArts, IsRead);
  C::ProcessValue(AStream, "ZoneInfo", FZoneInfo, IsRead);
  C::ProcessValue(AStream, "ZoneChanceOfDeath", FZoneChanceOfDeath, IsRead);
  C::ProcessValue(AStream, "IsDead", FIsDead, IsRead);
  C::ProcessArray(AStream, "Found", FFound, IsRead);
}

void TSearchArtifactsBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnZoneEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Armor", FArmor, IsRead);
  C::ProcessValue(AStream, "Weapon", FWeapon, IsRead);
  C::ProcessValue(AStream, "UnitRank", FUnitRank, IsRead);
  C::ProcessValue(AStream, "IsAIAction", FIsAIAction, IsRead);
}

// Takes the zone's state before the search changes it; without a zone the fields keep their
// values. The danger is the mutant count plus their activity percentage, so 12 mutants at 40
// percent give 52, from which GetChanceOfDeath subtracts the protection.
void TSearchArtifactsBase::PostProcess() {
  if (!FZone) return;
  FZoneInfo = FZone->Troops();
  FBonusSearchArts = FZone->GetAllBonusForSearchArts();
  FNumStepAfterSearchArts = FZone->LastArtifactSearch();
  FZoneChanceOfDeath = CheckedAdd(FZone->GetMutantsCount(), FZone->ActiveMutantsPercent());
}

// The ownership refusal returns at once, since the later tests dereference zone and creator. The
// remaining refusals are collected, so a player learns of all the obstacles together. A computer
// player's search skips the tests for commands, equipment and units.
std::string TSearchArtifactsBase::CheckResources() {
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  const TFractionData& fraction = *FEventCreator;
  // A request may carry the flag; only the computer searches without a unit.
  if (FIsAIAction)
    return RunningLobby().ComputerPlays(fraction.FractionIndex()) ? std::string() : GameText("[Actions].AIOnly");
  // Takes the troops afresh, because the last test below asks whether a unit of the chosen rank is
  // present now.
  FZoneInfo = FZone->Troops();
  std::string result;
  if (!FZone->IsEnabledManualSearch()) AddRefusal(result, GameText("[Other].Exception_26"));
  if (fraction.GetResources(R::frCommands) < GetCost()) AddShortage(result, kCommands);
  const TUnitTemplate& unit = fraction.UnitTemplates(FUnitRank);
  if (!FArmor || !FWeapon) {
    AddRefusal(result, GameText("[Actions].NoEquipment"));
  } else {
    // The rank's standard armour needs no stock, as the unit already has it. Another armour must
    // be in stock once, and the same rule holds for the weapon below.
    if (!SameText(FArmor->Identificator(), unit.Armor) && !fraction.HasStock(FArmor->Identificator(), 1))
      AddShortage(result, FArmor->Identificator());
    if (!SameText(FWeapon->Identificator(), unit.Weapon) && !fraction.HasStock(FWeapon->Identificator(), 1))
      AddShortage(result, FWeapon->Identificator());
  }
  if (FZoneInfo[FUnitRank] <= 0) AddShortage(result, UnitTypes[FUnitRank]);
  return result;
}

// The computer's search has a fixed yield and no risk. A player's search pays, draws for death,
// then for luck, and after a success draws the number of finds.
void TSearchArtifactsBase::DoProcess() {
  TZoneData& zone = *FZone;
  TFractionData& fraction = *FEventCreator;
  TLobbyBase& lobby = RunningLobby();
  const TArtifactTypes kinds = zone.ZoneInfo().Artifacts();
  if (FIsAIAction) {
    // One item for each day since the last search, all of the first kind the zone holds: searched
    // at step 10 and again at step 14, it yields 4. There is no cap here, unlike in the player's
    // branch.
    const std::int32_t days = CheckedSub(FEventStep, FNumStepAfterSearchArts);
    for (const TArtifactType kind : EnumValues<TArtifactType>())
      if (kinds.Contains(kind)) {
        FFound[static_cast<std::size_t>(kind)] = days;
        break;
      }
    // The count of days restarts even when the zone holds no kind of artefact and nothing was
    // found.
    zone.SetLastArtifactSearch(FEventStep);
  } else {
    // The payment comes before the draws, so a fatal or fruitless search costs as much as a lucky
    // one.
    Spend(fraction, R::frCommands, GetCost());
    if (lobby.Random(100) < GetChanceOfDeath()) {
      FIsDead = true;
      // The stored copy is lowered together with the zone's own troops, so the event's results
      // show the garrison after the loss.
      FZoneInfo[FUnitRank] = CheckedSub(FZoneInfo[FUnitRank], 1);
      zone.UpdateTroops(FUnitRank, -1);
      // The unit went out with the chosen items; its own stay behind.
      const TUnitTemplate& unit = fraction.UnitTemplates(FUnitRank);
      // The chosen item is lost with the unit, and the standard one it left behind goes into
      // stock. The credit depends on TakeStock succeeding, so nothing is added for an item that
      // could not be taken. When the chosen item is the standard one, the stock stays as it is.
      const auto exchange = [&](const TGoodsInfo* AChosen, const std::string& AOwn) {
        if (AChosen && !SameText(AChosen->Identificator(), AOwn) && fraction.TakeStock(AChosen->Identificator(), 1))
          fraction.AddStock(AOwn, 1);
      };
      exchange(FArmor, unit.Armor);
      exchange(FWeapon, unit.Weapon);
      // A dead unit brings nothing home, and the zone's last search step is left alone, so the
      // days keep adding up for the next attempt.
      return;
    }
    const std::int32_t since = CheckedSub(FEventStep, FNumStepAfterSearchArts);
    // Bounded to 0 to 5 because the days limit the draw for SplitFinds, whose table ends at five
    // items. After 3 days the choice is drawn from three values, for at most 3 items; after 8 days
    // the limit is still 5.
    const std::int32_t days = since < 0 ? 0 : since > 5 ? 5 : since;
    // Luck is drawn even if no day has passed or the zone holds nothing, so the number of draws up
    // to this point does not depend on the zone.
    const bool lucky = lobby.Random(100) < GetSearchChance();
    if (lucky && days > 0 && !kinds.Empty()) {
      FFound = SplitFinds(kinds, lobby.Random(days));
      // A find restarts the days; an unlucky search leaves them running.
      zone.SetLastArtifactSearch(FEventStep);
    }
  }
  // Both kinds of search meet here. Counts of zero or less, such as a computer search repeated on
  // the same step, add nothing to the stock.
  for (const TArtifactType kind : EnumValues<TArtifactType>())
    if (const std::int32_t count = FFound[static_cast<std::size_t>(kind)]; count > 0)
      fraction.AddStock(Artifacts[kind], count);
}

std::string TSearchArtifactsBase::GetMessage() const {
  const TArtifactTypes kinds = FZone ? FZone->ZoneInfo().Artifacts() : TArtifactTypes();
  if (FIsAIAction) {
    if (kinds.Empty()) return ZoneLine("[Other].Exception_9", FZone);
    // The computer's search fills a single kind, so the first positive count is the whole find.
    for (const TArtifactType kind : EnumValues<TArtifactType>())
      if (const std::int32_t count = FFound[static_cast<std::size_t>(kind)]; count > 0) {
        const std::string good = TGameEngine::RunningScenario().GetGoodsByName(Artifacts[kind])->Title();
        return KeyWith("[GameLog].LT_12", {IntToStr(count), good, ZoneTitle(FZone), LocationTitle(FZone)});
      }
    // Reached when the zone holds artefacts but the computer's search brought none, for example
    // with no day passed since the last one.
    return "???";
  }
  if (FIsDead) {
    const std::string unit = FEventCreator ? FEventCreator->UnitTemplates(FUnitRank).Title : std::string();
    return KeyWith("[Form_SearchArts].LT_4", {ZoneTitle(FZone), LocationTitle(FZone), unit});
  }
  if (kinds.Empty()) return ZoneLine("[Form_SearchArts].LT_1", FZone);
  const bool found = FFound[0] > 0 || FFound[1] > 0 || FFound[2] > 0;
  return ZoneLine(found ? "[Form_SearchArts].LT_3" : "[Form_SearchArts].LT_2", FZone);
}

// --- spying ------------------------------------------------------------------------------

std::int32_t TSpyEventBase::GetMoney() const {
  // The base price is multiplied by the rank step: at a base of 100, rank ordinal 2 pays 300.
  return CheckedMul(Constants().SpyBasedCostMoneyForReconnaissance(), RankStep(FSpyUnit));
}

std::int32_t TSpyEventBase::GetCommand() const {
  // The upgrade bonus divides the price instead of being subtracted. With a modifier of 6, rank
  // ordinal 1 and a bonus of 4 the base is 6 * 2 / 4 = 3, and the fraction's own spy cost is added
  // after the division.
  std::int32_t divisor = FEventCreator ? FEventCreator->GetSummaBonusOfUpgrade("DownCountCRForReconnaissance") : 0;
  // Without the upgrade the sum is 0; a divisor of 1 then keeps the full price and avoids a
  // division by zero.
  if (divisor == 0) divisor = 1;
  const std::int32_t base = CheckedDiv(CheckedMul(Constants().SpyCostCRModificator(), RankStep(FSpyUnit)), divisor);
  const std::int32_t cost = CheckedAdd(base, FEventCreator ? FEventCreator->GetCostCPSpy() : 0);
  // However large the reductions, a spy costs at least one command point.
  return cost < 1 ? 1 : cost;
}

// Adds the bonus for this fraction and zone to a share that grows with the spy's rank, kept within
// 0 to 100. Without a creator or a zone there is no chance at all.
std::int32_t TSpyEventBase::GetChance() const {
  if (!FEventCreator || !FZone) return 0;
  return Clamp100(CheckedAdd(GetAllBonusForSendSpy(*FEventCreator, *FZone),
                             CheckedMul(Constants().SpyBasedChanceCountForReconnaissance(), RankStep(FSpyUnit))));
}

void TSpyEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessArray(AStream, "SpyData", FSpyData, IsRead);
  C::ProcessValue(AStream, "Chance", FChance, IsRead);
  C::ProcessValue(AStream, "Cost", FCost, IsRead);
  C::ProcessValue(AStream, "Moves", FMoves, IsRead);
  C::ProcessValue(AStream, "Tech", FTech, IsRead);
  C::ProcessValue(AStream, "GoodLuck", FGoodLuck, IsRead);
}

void TSpyEventBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Zone", FZone, IsRead);
  C::ProcessValue(AStream, "SpyUnit", FSpyUnit, IsRead);
}

// Fixes what DoProcess charges and draws against: FMoves is the price in command points, FCost the
// price in money. CheckResources asks the getters again, so it judges the current state and not
// these stored values.
void TSpyEventBase::PostProcess() {
  if (!FEventCreator || !FZone) return;
  FTech = FEventCreator->GetSummaBonusOfUpgrade("UpChanceCountForReconnaissance") > 0;
  FMoves = GetCommand();
  FCost = GetMoney();
  FChance = GetChance();
}

std::string TSpyEventBase::CheckResources() {
  // The creator is tested without the zone's ownership, because a spy may be sent to a zone that
  // the fraction does not hold.
  if (std::string refusal = CreatorRefusal(FEventCreator); !refusal.empty()) return refusal;
  if (!FZone) return GameText("[Actions].Unreachable");
  std::string result;
  if (FEventCreator->GetResources(R::frMoney) < GetMoney()) AddShortage(result, kMoney);
  if (FEventCreator->GetResources(R::frCommands) < GetCommand()) AddShortage(result, kCommands);
  return result;
}

void TSpyEventBase::DoProcess() {
  // Both prices are paid before the draw, so a failed mission is not refunded.
  Spend(*FEventCreator, R::frMoney, FCost);
  Spend(*FEventCreator, R::frCommands, FMoves);
  FGoodLuck = RunningLobby().Random(100) < FChance;
  // Copies the zone's troops at this moment, so the report does not follow later changes. After a
  // failure FSpyData stays as it was.
  if (FGoodLuck && FZone) std::copy(FZone->Troops().begin(), FZone->Troops().end(), FSpyData.begin());
}

std::string TSpyEventBase::GetMessage() const {
  return ZoneLine(FGoodLuck ? "[Form_Spy].LT_1" : "[Form_Spy].LT_2", FZone);
}

// --- fighting the mutants ----------------------------------------------------------------

std::int32_t TClearZoneBase::CalculateCost() const {
  // The upgrade that lowers the price is the zone owner's, and the creator's counts only when
  // there is no zone. A zone without an owner gives no reduction.
  const TFractionData* owner = FZone ? FZone->Owner() : FEventCreator;
  return LoweredCost(Constants().BasedCostKillMutants(),
                     owner ? owner->GetSummaBonusOfUpgrade("DownCountCRForKillMutants") : 0);
}

std::int32_t TClearZoneBase::GetDetailLevel() const { return IsEventCreator() ? 3 : 4; }

void TClearZoneBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnZoneEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "Cost", FCost, IsRead);
  C::ProcessValue(AStream, "Mutants", FMutants, IsRead);
  FBattleResult.ProcessConvertation(AStream, IsRead);
}

void TClearZoneBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnZoneEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "UnitsCount", FUnitsCount, IsRead);
}

void TClearZoneBase::PostProcess() {
  if (!FZone) return;
  FCost = CalculateCost();
  // The mutants are recorded before the battle; DoProcess sends this stored force into it.
  FMutants = FZone->Mutants();
}

std::string TClearZoneBase::CheckResources() {
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  std::string result;
  if (FEventCreator->GetResources(R::frCommands) < CalculateCost()) AddShortage(result, kCommands);
  AddTroopRefusals(result, FUnitsCount, FZone->Troops());
  return result;
}

// The units sent leave the zone before the battle and the survivors return afterwards, so those
// that stayed behind take no losses here. From 10 units with 6 sent and 4 surviving, the zone ends
// with 4 + 4 = 8.
void TClearZoneBase::DoProcess() {
  TZoneData& zone = *FZone;
  TFractionData& fraction = *FEventCreator;
  TFractionData& mutants = MutantsOf(zone.Game());
  Spend(fraction, R::frCommands, FCost);
  zone.SetTroops(DecreaseRecruits(zone.Troops(), FUnitsCount));
  TBattleCalculator battle(fraction, mutants, zone, true, true);
  // The flag names the side: false for the mutants, true for the fraction. UnitsCount in the
  // result uses the same index when the survivors are written back below.
  battle.FillUnitsCount(FMutants, false);
  battle.FillUnitsCount(FUnitsCount, true);
  FBattleResult = battle.Calculate(false);
  PayBattle(fraction, FBattleResult, true);
  FBattleResult.AppendBounty(true, fraction, mutants);
  zone.SetTroops(IncreaseRecruits(zone.Troops(), FBattleResult.UnitsCount[true]));
  zone.SetMutants(FBattleResult.UnitsCount[false]);
  // The mutants' activity drops whatever the outcome: by 50 points after a victory, 10 after a
  // draw and 5 after a defeat.
  switch (FBattleResult.BattleResult) {
    case TBattleFinal::brDraw: zone.UpdateActiveMutantsPercent(-10); break;
    case TBattleFinal::brVictory: zone.UpdateActiveMutantsPercent(-50); break;
    case TBattleFinal::brDefeat: zone.UpdateActiveMutantsPercent(-5); break;
  }
}

std::string TClearZoneBase::GetMessage() const {
  return BattleLine(GameText("[GameLog].LT_4"), FZone, FEventCreator, FBattleResult);
}

// --- building and demolishing ------------------------------------------------------------

void TMakeBuild::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnZoneEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "BuildName", FBuilding, IsRead);
}

std::string TMakeBuild::CheckResources() {
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  // Has to return before the tests below, which read the building's description.
  if (!FBuilding) return KeyWith("[Other].Exception_35", {""});
  const TScenarioInfo& scenario = TGameEngine::RunningScenario();
  const TFractionData& fraction = *FEventCreator;
  const TTypeLand* terrain = FZone->ZoneInfo().TerrainType();
  std::string result;
  if (!FZone->IsEnabledBuilding()) AddRefusal(result, GameText("[Other].Exception_28"));
  // A zone without a terrain type has room for 0 buildings, so this test refuses it even when it
  // is empty.
  if (FZone->BuildsCount() >= (terrain ? terrain->CountBuildings() : 0))
    AddRefusal(result, GameText("[Form_Buildings].Message_1"));
  if (FZone->HasBuilding(FBuilding)) AddRefusal(result, KeyWith("[Other].Exception_13", {FBuilding->Title()}));
  // An empty name means nothing is required. Otherwise the building must be known to the scenario
  // and stand in this same zone; one in another zone of the fraction does not count.
  if (const std::string& needed = FBuilding->NeededBuild(); !needed.empty()) {
    const TBuildInfo* build = scenario.Builds().Find(needed);
    if (!build || !FZone->HasBuilding(build))
      AddRefusal(result, KeyWith("[Common_Strings].NotEnoughBuilding", {TitleOf(scenario.Builds(), needed)}));
  }
  // Unlike the required building, the upgrade belongs to the whole fraction and not to the zone.
  if (const std::string& needed = FBuilding->NeededUpgrade(); !needed.empty() && !fraction.HasUpgrade(needed))
    AddRefusal(result, KeyWith("[Common_Strings].NotEnoughUpgrade", {TitleOf(scenario.Upgrades(), needed)}));
  if (fraction.GetResources(R::frCommands) < FBuilding->CostCommands()) AddShortage(result, kCommands);
  if (fraction.GetResources(R::frMoney) < FBuilding->CostMoney()) AddShortage(result, kMoney);
  if (FBuilding->IsNeedCustomResource() && !fraction.HasStock(FBuilding->CustomResource(), FBuilding->CostCustom()))
    AddShortage(result, FBuilding->CustomResource());
  return result;
}

void TMakeBuild::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  // Charges the amounts that CheckResources compared, read from the same building description. The
  // custom goods are a third price, taken from stock only if the building asks for them.
  Spend(fraction, R::frCommands, FBuilding->CostCommands());
  Spend(fraction, R::frMoney, FBuilding->CostMoney());
  if (FBuilding->IsNeedCustomResource()) fraction.TakeStock(FBuilding->CustomResource(), FBuilding->CostCustom());
  FZone->MakeBuild(FBuilding);
}

std::string TMakeBuild::GetMessage() const {
  return KeyWith("[GameLog].LT_18", {FBuilding ? FBuilding->Title() : std::string(), ZoneTitle(FZone)});
}

std::string TDestroyBuild::CheckResources() {
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  if (!FBuilding) return KeyWith("[Other].Exception_35", {""});
  std::string result;
  if (!FZone->HasBuilding(FBuilding)) AddRefusal(result, KeyWith("[Other].Exception_14", {FBuilding->Title()}));
  // Demolishing has a flat price in command points, the same for every building.
  if (FEventCreator->GetResources(R::frCommands) < Constants().BasedCostDestroyBuildComands())
    AddShortage(result, kCommands);
  return result;
}

void TDestroyBuild::DoProcess() {
  Spend(*FEventCreator, R::frCommands, Constants().BasedCostDestroyBuildComands());
  FZone->DestroyBuild(FBuilding);
}

std::string TDestroyBuild::GetMessage() const {
  return KeyWith("[GameLog].LT_19", {FBuilding ? FBuilding->Title() : std::string(), ZoneTitle(FZone)});
}

// --- abandoning a zone and the main base ---------------------------------------------------

std::int32_t TLeaveZoneBase::GetCost() const {
  // Uses the same upgrade as troop movement, so one bonus lowers both prices.
  return LoweredCost(Constants().BasedCostForLeaveZone(),
                     FEventCreator ? FEventCreator->GetSummaBonusOfUpgrade("DownCountCRForMoveAndBattle") : 0);
}

std::string TLeaveZoneBase::CheckResources() {
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  std::string result;
  // The main base cannot be given up; the fraction has to move it to another zone first.
  if (FEventCreator->MainZone() == FZone) AddRefusal(result, GameText("[Other].Exception_29"));
  if (FEventCreator->GetResources(R::frCommands) < GetCost()) AddShortage(result, kCommands);
  // The zone's next owner is scenario data the event relies on.
  const std::string& heir = Constants().OwnerFractionOfAbandonedZone();
  if (!TGameEngine::RunningScenario().GetFractionInfoByName(heir, true))
    AddRefusal(result, KeyWith("[Other].Exception_48", {heir}));
  return result;
}

void TLeaveZoneBase::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  // The garrison is disbanded into its standard equipment: 7 units of one rank put 7 weapons and 7
  // armours of that rank into stock.
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    if (const std::int32_t units = FZone->Troops()[rank]; units > 0) {
      fraction.AddStock(fraction.UnitTemplates(rank).Weapon, units);
      fraction.AddStock(fraction.UnitTemplates(rank).Armor, units);
    }
  // Cleared after the equipment is counted and before the owner changes, so the next owner does
  // not receive the garrison.
  FZone->SetTroops({});
  FZone->SetOwner(fraction.Game().GetFractionByName(Constants().OwnerFractionOfAbandonedZone()));
  Spend(fraction, R::frCommands, GetCost());
}

std::string TLeaveZoneBase::GetMessage() const { return ZoneLine("[Form_LeaveZone].LT_1", FZone); }

// Choosing the first main base is free, as there is none to move from.
std::int32_t TSetMainZoneBase::GetCost() const {
  // Bonuses larger than the price make the move free, never a gain: Spend takes no negative cost.
  return FEventCreator && FEventCreator->MainZone() ? std::max(FEventCreator->GetCostChangeMainBase(), 0) : 0;
}

std::string TSetMainZoneBase::CheckResources() {
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  std::string result;
  if (FEventCreator->MainZone() && FEventCreator->GetResources(R::frCommands) < GetCost())
    AddShortage(result, kCommands);
  if (!FZone->CanBeMainBase()) AddRefusal(result, GameText("[Other].Exception_46"));
  return result;
}

void TSetMainZoneBase::DoProcess() {
  // The price must be read before the new base is set. Afterwards a first choice would no longer
  // count as one, and GetCost would ask for the price of a change.
  Spend(*FEventCreator, R::frCommands, GetCost());
  FEventCreator->SetMainZone(FZone);
}

std::string TSetMainZoneBase::GetMessage() const { return ZoneLine("[Form_Rebase].LT_1", FZone); }

// --- moving troops -----------------------------------------------------------------------

void TArmyMove::InitGraph() {
  // Both values are cleared first, so a missing zone or an unreachable destination leaves a length
  // of 0, which DoProcess takes as no move.
  FPathLength = 0;
  FCost = 0;
  if (!FFromZone || !FToZone) return;
  const std::optional<std::int32_t> length = FindPathLength(FFromZone->ZoneIndex(), FToZone->ZoneIndex(), false);
  if (!length) return;
  FPathLength = *length;
  FCost = MoveCost(FPathLength,
                   FEventCreator ? FEventCreator->GetSummaBonusOfUpgrade("DownCountCRForMoveAndBattle") : 0);
}

std::int32_t TArmyMove::MoveCost(std::int32_t APathLength, std::int32_t ABonus) {
  // The bonus lowers the price of one step, which is then multiplied by the length: a lowered
  // price of 2 over 4 steps costs 8.
  return CheckedMul(APathLength, LoweredCost(Constants().BasedCostArmyMove(), ABonus));
}

void TArmyMove::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "Cost", FCost, IsRead);
  C::ProcessValue(AStream, "PathLength", FPathLength, IsRead);
}

void TArmyMove::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "FromZone", FFromZone, IsRead);
  C::ProcessValue(AStream, "ToZone", FToZone, IsRead);
  C::ProcessValue(AStream, "UnitsCount", FUnitsCount, IsRead);
}

std::string TArmyMove::CheckResources() {
  if (std::string refusal = RouteRefusal(FEventCreator, FFromZone, FToZone); !refusal.empty()) return refusal;
  std::string result;
  if (!FFromZone->IsEnabledArmyMove()) AddRefusal(result, GameText("[Other].Exception_27"));
  // Works out length and cost on the map as it is now, because the path refusals below judge both.
  InitGraph();
  // Another owner's zone is no destination either.
  AddPathRefusals(result, *FEventCreator, FPathLength, FCost, FUnitsCount, FFromZone->Troops());
  return result;
}

void TArmyMove::DoProcess() {
  // A path the state has closed since the check moves nothing.
  if (FPathLength <= 0) return;
  // The movement is shown before payment and troop changes, while both zones still have their old
  // garrisons.
  TGlobal::ShowArmyMoveSync(FFromZone->ZoneIndex(), FToZone->ZoneIndex(), FEventCreator->FractionIndex(), false);
  Spend(*FEventCreator, R::frCommands, FCost);
  FFromZone->SetTroops(DecreaseRecruits(FFromZone->Troops(), FUnitsCount));
  // The arriving units join those already in the zone and do not replace them.
  FToZone->SetTroops(IncreaseRecruits(FToZone->Troops(), FUnitsCount));
}

std::string TArmyMove::GetMessage() const {
  return KeyWith("[Form_ArmyMove].LT_1",
                 {ZoneTitle(FFromZone), LocationTitle(FFromZone), ZoneTitle(FToZone), LocationTitle(FToZone)});
}

// --- the psy installations ---------------------------------------------------------------

std::string TBrainAlarmEventBase::GetLogMessage() const {
  const std::string title = TGameEngine::RunningScenario().SpecialEvents(FNumEvent).Title();
  return KeyWith("[Form_World].LT_3", {FractionName(FEventCreator), title});
}

std::int32_t TBrainAlarmEventBase::GetDetailLevel() const { return IsEventCreator() ? 3 : 1; }

void TBrainAlarmEventBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "NumEvent", FNumEvent, IsRead);
  C::ProcessValue(AStream, "TurnOn", FTurnOn, IsRead);
}

std::string TBrainAlarmEventBase::CheckResources() {
  if (std::string refusal = CreatorRefusal(FEventCreator); !refusal.empty()) return refusal;
  // The event number selects which installation's settings are read. Any other number leaves it
  // marked as not present and the zone at 0, so the request is refused as not the fraction's own
  // installation.
  const TScenarioSettingsInfo& constants = Constants();
  const TGameData& game = FEventCreator->Game();
  bool present = false;
  bool playersMay = false;
  std::int32_t zone = 0;
  if (FNumEvent == TSpecialEvents::seBrainPsyAlarmEvent) {
    present = constants.BrainPsy();
    playersMay = constants.BrainPsyPlayerCanChangeStatus();
    zone = constants.BrainPsyBasedZona();
  } else if (FNumEvent == TSpecialEvents::seBrainMixerAlarmEvent) {
    present = constants.BrainMixer();
    playersMay = constants.BrainMixerPlayerCanChangeStatus();
    zone = constants.BrainMixerBasedZona();
  }
  std::string result;
  // The screens and the computer players switch only an installation standing in an own zone.
  if (!present || zone < 1 || zone > game.ZonesCount() || game.GetZoneData(zone)->Owner() != FEventCreator)
    AddRefusal(result, GameText("[Actions].NotYourInstallation"));
  // The scenario may keep players' hands off an installation; the computer follows its profile.
  else if (!playersMay && !RunningLobby().ComputerPlays(FEventCreator->FractionIndex()))
    AddRefusal(result, GameText("[Form_PsyControl].FT_1"));
  // Stands outside the chain above, so a lack of command points is reported together with either
  // of those refusals.
  if (FEventCreator->GetResources(R::frCommands) < constants.BrainControlChangeBasedCost())
    AddShortage(result, kCommands);
  return result;
}

void TBrainAlarmEventBase::DoProcess() {
  TGameData& game = FEventCreator->Game();
  Spend(*FEventCreator, R::frCommands, Constants().BrainControlChangeBasedCost());
  // FTurnOn is the wanted state and not a toggle; asking for the state the installation already
  // has is charged as well.
  if (FNumEvent == TSpecialEvents::seBrainPsyAlarmEvent)
    game.SetBrainPsyAtive(FTurnOn);
  else if (FNumEvent == TSpecialEvents::seBrainMixerAlarmEvent)
    game.SetBrainMixerActive(FTurnOn);
}

bool TBrainAlarmEventBase::NeedAddToLog() const {
  // The scenario's description can keep the switching out of the log altogether; if it allows the
  // entry, the usual rule for one player's events still decides.
  return TGameEngine::RunningScenario().SpecialEvents(FNumEvent).AddToGameLog() && TOnePlayerEvent::NeedAddToLog();
}

// --- the module --------------------------------------------------------------------------

void RegisterZoneActionEvents() {
  // A new action class in this module needs its own line here to be registered with the factory.
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TArmyMove>();
  factory.RegisterBase<TBrainAlarmEventBase>();
  factory.RegisterBase<TSpyEventBase>();
  factory.RegisterBase<TMakeBuild>();
  factory.RegisterBase<TDestroyBuild>();
  factory.RegisterBase<TSetMainZoneBase>();
  factory.RegisterBase<TLeaveZoneBase>();
  factory.RegisterBase<TSearchArtifactsBase>();
  factory.RegisterBase<TClearZoneBase>();
}
