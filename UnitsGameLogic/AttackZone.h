#pragma once
// The attack of the acting fraction from one of its zones on a zone of a fraction it is at war
// with: a conquest, whose victory takes the zone, or a shelling, which fights one round without
// taking it. The event chooses the sides, pays the costs, applies the battle's outcome and keeps
// the result, so every viewer shows the battle without fighting it again.
//
// The creator (the attacker) is set first, then FromZone, ToZone (which fixes the defender),
// the units and the kind, through the plain setters; CheckResources is the gate.

#include <cstdint>
#include <memory>
#include <string>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/OrderedTextDictionary.h"
#include "UnitsGameLogic/GameEvents.h"

class TZoneData;

class TAtackZoneBase : public TTwoPlayerEvent {
  TV_EVENT_CLASS(TAtackZoneBase, TTwoPlayerEvent)

public:
  bool IsShelling() const { return FIsShelling; }
  void SetIsShelling(bool Value) { FIsShelling = Value; }
  TZoneData* FromZone() const { return FFromZone; }
  void SetFromZone(TZoneData* Value) { FFromZone = Value; }
  TZoneData* ToZone() const { return FToZone; }
  // The target; its owner becomes the defender.
  void SetToZone(TZoneData* Value);
  const TRecruits& UnitsCount() const { return FUnitsCount; }
  void SetUnitsCount(const TRecruits& Value) { FUnitsCount = Value; }
  // The goods taken with the defender's main base; null when none were.
  const TOrderedTextDictionary<std::int32_t>* CustomResources() const { return FCustomResources.get(); }
  const TRecruits& OtherUnitsCount() const { return FOtherUnitsCount; }
  std::int32_t Cost() const { return FCost; }
  const TBattleResult& BattleResult() const { return FBattleResult; }
  // The steps of the attack path; 0 when the target cannot be reached (not streamed).
  std::int32_t PathLength() const { return FPathLength; }

  // The path and the command points now: the steps after the first at the move cost, the
  // attack itself at its kind's cost, each lowered by upgrades but never below 0.
  void InitGraph();
  // The command points of an attack APathLength steps away for an attacker whose upgrades lower
  // the costs by ABonus: what InitGraph charges, and what the attack plan shows.
  static std::int32_t AttackCost(std::int32_t APathLength, bool AIsShelling, std::int32_t ABonus);

  // Orange red for the active defender who lost the zone, else silver.
  TColor GetColor() const override;
  // 1 for the active defender or after a victory, else 3.
  std::int32_t GetDetailLevel() const override;
  // Adds "Cost", "OtherUnitsCount" and the battle's result.
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "FromZone", "ToZone", "UnitsCount", "IsShelling" and the goods taken.
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Nothing when the target can no longer be reached.
  void DoProcess() override;
  // Everybody without fog of war; under it only the two fractions (or in debug mode).
  bool NeedAddToLog() const override;
  std::string CheckResources() override;
  // The defender (the target's owner now), the cost and the defending troops.
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  bool FIsShelling = false;
  TZoneData* FFromZone = nullptr;  // not owned
  TZoneData* FToZone = nullptr;    // not owned
  TRecruits FUnitsCount{};
  std::unique_ptr<TOrderedTextDictionary<std::int32_t>> FCustomResources;
  TRecruits FOtherUnitsCount{};
  std::int32_t FCost = 0;
  TBattleResult FBattleResult;
  std::int32_t FPathLength = 0;
};
