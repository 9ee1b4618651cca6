/*
 * Checks, prices and carries out an attack from one zone on another. PostProcess works out the
 * defender, path, cost and defending troops from the current game state, and CheckResources calls
 * it before it judges the request. DoProcess relies on those stored values: it charges the
 * attacker, takes the units out of the source zone, lets TBattleCalculator fight and then
 * distributes survivors, ownership and goods. The result is streamed with the event, and colour,
 * detail level and message are derived from it.
 */
#include "UnitsGameLogic/AttackZone.h"

#include "SharedGame/FractionData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "services/Global.h"
#include "core/Checked.h"
#include "core/GameStream.h"

namespace {

using C = TGameDataConverter;
using R = TFractionResources;

}  // namespace

void TAtackZoneBase::SetToZone(TZoneData* Value) {
  FToZone = Value;
  FOtherFraction = Value ? Value->Owner() : nullptr;
}

// Both values are reset first, so a missing zone or an unreachable target leaves a length of 0,
// which CheckResources and DoProcess treat as no attack.
void TAtackZoneBase::InitGraph() {
  FPathLength = 0;
  FCost = 0;
  if (!FFromZone || !FToZone) return;
  const std::optional<std::int32_t> length = FindPathLength(FFromZone->ZoneIndex(), FToZone->ZoneIndex(), true);
  if (!length) return;
  FPathLength = *length;
  FCost = AttackCost(FPathLength, FIsShelling,
                     FEventCreator ? FEventCreator->GetSummaBonusOfUpgrade("DownCountCRForMoveAndBattle") : 0);
}

// The bonus is taken from the price of each step and again from the attack itself. With a path of
// 3, a move cost of 2, an attack cost of 5 and a bonus of 1, the result is (3 - 1) * (2 - 1) + (5
// - 1) = 6. A path of 1 pays for the attack alone.
std::int32_t TAtackZoneBase::AttackCost(std::int32_t APathLength, bool AIsShelling, std::int32_t ABonus) {
  const TScenarioSettingsInfo& constants = Constants();
  const std::int32_t steps = CheckedMul(CheckedSub(APathLength, 1), LoweredCost(constants.BasedCostArmyMove(), ABonus));
  const std::int32_t attack =
      LoweredCost(AIsShelling ? constants.BasedCostAtackType1() : constants.BasedCostAtackType2(), ABonus);
  return CheckedAdd(steps, attack);
}

TColor TAtackZoneBase::GetColor() const {
  return IsOtherPlayer() && FBattleResult.BattleResult == TBattleFinal::brVictory ? 0x0045FF : 0xC0C0C0;
}

std::int32_t TAtackZoneBase::GetDetailLevel() const {
  return IsOtherPlayer() || FBattleResult.BattleResult == TBattleFinal::brVictory ? 1 : 3;
}

// The path length is not streamed, so an event that was read has its cost but no path until
// InitGraph runs.
void TAtackZoneBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TTwoPlayerEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "Cost", FCost, IsRead);
  C::ProcessValue(AStream, "OtherUnitsCount", FOtherUnitsCount, IsRead);
  FBattleResult.ProcessConvertation(AStream, IsRead);
}

void TAtackZoneBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TTwoPlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "FromZone", FFromZone, IsRead);
  C::ProcessValue(AStream, "ToZone", FToZone, IsRead);
  C::ProcessValue(AStream, "UnitsCount", FUnitsCount, IsRead);
  C::ProcessValue(AStream, "IsShelling", FIsShelling, IsRead);
  ProcessCustomResourcesListConvertation(FCustomResources, AStream, IsRead);
}

void TAtackZoneBase::PostProcess() {
  // The defender is whoever holds the target now, whatever a request names.
  if (FToZone) FOtherFraction = FToZone->Owner();
  InitGraph();
  if (FToZone) FOtherUnitsCount = FToZone->Troops();
}

std::string TAtackZoneBase::CheckResources() {
  // Owner, path and cost may have changed since the setters ran, so they are worked out again
  // before they are judged. The route check above has already excluded null zones and a null
  // creator.
  if (std::string refusal = RouteRefusal(FEventCreator, FFromZone, FToZone); !refusal.empty()) return refusal;
  PostProcess();
  std::string result;
  if (!FFromZone->IsEnabledAttackingFrom()) AddRefusal(result, GameText("[Other].Exception_30"));
  // Own, allied, neutral and unreachable zones are no targets; none is attacked for nothing.
  AddPathRefusals(result, *FEventCreator, FPathLength, FCost, FUnitsCount, FFromZone->Troops());
  return result;
}

void TAtackZoneBase::DoProcess() {
  FCustomResources.reset();
  // A target the state has closed since the check is not attacked.
  if (FPathLength <= 0 || !FOtherFraction) return;
  TFractionData& attacker = *FEventCreator;
  TFractionData& defender = *FOtherFraction;
  TZoneData& source = *FFromZone;
  TZoneData& target = *FToZone;
  // Shown while both zones still hold their troops from before the attack; the state changes start
  // below.
  TGlobal::ShowArmyMoveSync(source.ZoneIndex(), target.ZoneIndex(), attacker.FractionIndex(), true);
  Spend(attacker, R::frCommands, FCost);
  // The attacking units leave the source before the battle, so each outcome below has to say where
  // the survivors go.
  source.SetTroops(DecreaseRecruits(source.Troops(), FUnitsCount));

  TBattleCalculator battle(attacker, defender, target, !FIsShelling, false);
  // The defenders are the count PostProcess stored, not a fresh read of the zone, so PostProcess
  // must have run on the current state.
  battle.FillUnitsCount(FOtherUnitsCount, false);
  battle.FillUnitsCount(FUnitsCount, true);
  FBattleResult = battle.Calculate(false);
  PayBattle(attacker, FBattleResult, true);
  PayBattle(defender, FBattleResult, false);
  FBattleResult.AppendBounty(true, attacker, defender);
  FBattleResult.AppendBounty(false, defender, attacker);

  switch (FBattleResult.BattleResult) {
    case TBattleFinal::brDraw:
      // After a draw the surviving attackers return to the source, on top of the troops that
      // stayed there, and the defenders keep the target with what they have left.
      source.SetTroops(IncreaseRecruits(source.Troops(), FBattleResult.UnitsCount[true]));
      target.SetTroops(FBattleResult.UnitsCount[false]);
      break;
    case TBattleFinal::brVictory:
      // The main zone is compared while the defender still owns the target, so its goods are
      // collected before the owner changes. FCustomResources keeps them for the stream, and it
      // stays null when another zone falls.
      if (defender.MainZone() == &target) {
        FCustomResources = std::make_unique<TOrderedTextDictionary<std::int32_t>>(defender.ProcessLostResources());
        for (const auto& [good, count] : *FCustomResources) attacker.AddStock(good, count);
      }
      target.SetOwner(&attacker);
      target.SetTroops(FBattleResult.UnitsCount[true]);
      break;
    case TBattleFinal::brDefeat:
      // Nothing is given back to the source here, so after a defeat the attacker loses the units
      // that were sent.
      target.SetTroops(FBattleResult.UnitsCount[false]);
      break;
  }
}

bool TAtackZoneBase::NeedAddToLog() const {
  // Without fog the detail level alone decides. For bystanders that level is 1 after a victory and
  // 3 otherwise, so a failed attack can be hidden where a conquest is shown.
  if (!Constants().FogOfWar()) return IsRightDetailLevel();
  return TTwoPlayerEvent::NeedAddToLog();
}

std::string TAtackZoneBase::GetMessage() const {
  return BattleLine(KeyWith("[GameLog].LT_3", {ZoneTitle(FFromZone), LocationTitle(FFromZone)}), FToZone,
                    FOtherFraction, FBattleResult);
}
