#pragma once
// The interpreter of the scenario's scripted effects: a random or story event names one effect
// by its type and parameters, and TSpecificEventBase carries it out on one zone and its owner,
// keeping the amounts it actually applied so that every machine and every replay shows the
// same result.
//
// An effect whose zone, fraction or referenced object is missing (the data allow it for some
// types) is skipped and reported once per event description and game, never raised.

#include <cstdint>
#include <memory>
#include <string>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/OrderedTextDictionary.h"
#include "UnitsGameLogic/GameEvents.h"

class TGoodsInfo;
class TRandomEventInfo;
class TStoryEventInfo;
class TZoneData;

// Applies the effect of an event description T (TRandomEventInfo or TStoryEventInfo) on
// FZone and FFraction; the subclass chooses them and supplies the amount.
template <class T>
class TSpecificEventBase : public TGameEvent {
  TV_EVENT_CLASS(TSpecificEventBase, TGameEvent)

public:
  TFractionData* Fraction() const { return FFraction; }
  TZoneData* Zone() const { return FZone; }
  const TBattleResult& BattleResult() const { return FBattle; }
  // What the defender lost with its main base in an invasion; null when nothing.
  const TOrderedTextDictionary<std::int32_t>* CustomResources() const { return FCustomResources.get(); }
  std::int32_t RealCount() const { return FRealCount; }
  const TGoodsInfo* CustomGoods() const { return FCustomGoods; }
  // The zone's defenders before an invasion.
  const TRecruits& Units() const { return FUnits; }
  const T* EventInfo() const { return FEventInfo; }
  void SetEventInfo(const T* Value) { FEventInfo = Value; }
  // What was missing when the effect was skipped; empty when it ran.
  const std::string& SkippedFor() const { return FSkippedFor; }

  // Orange red for the defender's view of an invasion it lost, else white.
  TColor GetColor() const override;
  // 2 for an invasion seen by another fraction than the defender, else 1.
  std::int32_t GetDetailLevel() const override;
  // The effect's results by type: "DefendUnits", the battle and the lost goods of an
  // invasion; "RealCount" and, for goods effects, "CustomGoods".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // The description's "AddToGameLog" and the detail level.
  bool NeedAddToLog() const override;
  std::string GetName() const override { return {}; }
  // The amount of a counting effect, asked once per effect.
  virtual std::int32_t GetNeededCount() = 0;

  // Applies the effect of FEventInfo by its type; nothing without a description.
  void DefaultProcessEvent();

protected:
  // Null when the effect (or a story check) has what it needs, else the missing piece.
  const char* MissingPiece() const;
  // Records the skip and reports it, unless an earlier event of this game skipped the same
  // description.
  void Skip(const char* AMissing);

  TFractionData* FFraction = nullptr;  // not owned
  TZoneData* FZone = nullptr;          // not owned
  TBattleResult FBattle;
  std::unique_ptr<TOrderedTextDictionary<std::int32_t>> FCustomResources;
  std::int32_t FRealCount = 0;
  const TGoodsInfo* FCustomGoods = nullptr;  // a scenario object
  TRecruits FUnits{};
  const T* FEventInfo = nullptr;  // a scenario object
  std::string FSkippedFor;        // never stored: a replay does not report again

private:
  // Adds the description's units (or mutants) to the zone's, or takes them away, never below
  // 0; returns how many changed.
  std::int32_t ChangeUnits(bool AMutants, bool AAdd);
  std::int32_t ChangeMutantsActivity(std::int32_t ADelta);
  std::int32_t AddResource(std::int32_t AValue);
  std::int32_t RemoveResource(std::int32_t AValue);
  // The armour (else the weapon) good of the fraction's unit of the description's rank.
  const TGoodsInfo* UnitGood(bool AArmor) const;
  std::int32_t AddIdeologyPercent(std::int32_t AValue);
  void ProcessAvailableAdvisor();
  void ProcessInvasion(const TRecruits& AUnits);
};

extern template class TSpecificEventBase<TRandomEventInfo>;
extern template class TSpecificEventBase<TStoryEventInfo>;

// Whether the fraction is the mutants' own ("Mutants", without regard to case).
bool IsMutantsFraction(const TFractionData& AFraction);
