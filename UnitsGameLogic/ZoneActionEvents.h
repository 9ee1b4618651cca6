#pragma once
// The actions one fraction takes on zones: searching a zone for artefacts, spying on any zone,
// fighting the mutants of an own zone, building and demolishing, abandoning a zone, moving the
// main base, moving troops between own zones and switching a psy installation.
//
// Each is created through the event factory; the creator sets the acting fraction first (the
// virtual constructor takes the game's current fraction), then the fields through the plain
// setters below, asks CheckResources and hands an allowed event to the lobby (the AI through
// AddAIEvent). CheckResources is the gate for requests from peers and saves too, so it refuses
// whatever the request's creator may not do; DoProcess relies on it.

#include <array>
#include <cstdint>
#include <string>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/GameConstants.h"
#include "UnitsGameLogic/UserActionEvents.h"

class TBuildInfo;
class TGoodsInfo;

// Searches an own zone for artefacts: by hand with one unit of FUnitRank carrying FArmor and
// FWeapon (it may die), or as a computer fraction without a unit (FIsAIAction), which finds one
// artefact of the zone's first kind per day since the last search.
class TSearchArtifactsBase : public TOnZoneEvent {
  TV_EVENT_CLASS(TSearchArtifactsBase, TOnZoneEvent)

public:
  using TFound = std::array<std::int32_t, 3>;  // low, medium, high

  const TGoodsInfo* Armor() const { return FArmor; }
  void SetArmor(const TGoodsInfo* Value) { FArmor = Value; }
  const TGoodsInfo* Weapon() const { return FWeapon; }
  void SetWeapon(const TGoodsInfo* Value) { FWeapon = Value; }
  TTypeRecruit UnitRank() const { return FUnitRank; }
  void SetUnitRank(TTypeRecruit Value) { FUnitRank = Value; }
  bool IsAIAction() const { return FIsAIAction; }
  // Only a computer fraction's search may go without a unit.
  void SetIsAIAction(bool Value) { FIsAIAction = Value; }
  std::int32_t NumStepAfterSearchArts() const { return FNumStepAfterSearchArts; }
  std::int32_t BonusSearchArts() const { return FBonusSearchArts; }
  const TRecruits& ZoneInfo() const { return FZoneInfo; }
  std::int32_t ZoneChanceOfDeath() const { return FZoneChanceOfDeath; }
  bool IsDead() const { return FIsDead; }
  const TFound& Found() const { return FFound; }

  // Command points: rank + 1.
  std::int32_t GetCost() const;
  // Percent, 0 to 100.
  std::int32_t GetSearchChance() const;
  // Percent; never below the scenario's base chance, never above 100.
  std::int32_t GetChanceOfDeath() const;
  // What a successful search of a zone holding AKinds finds when the amount drawn is AChoice
  // (AChoice + 1 artefacts, or the fixed table of a zone holding all three kinds).
  static TFound SplitFinds(TArtifactTypes AKinds, std::int32_t AChoice);

  // Orange red when the unit died, else white.
  TColor GetColor() const override;
  // 3 during the creator's turn, else 4.
  std::int32_t GetDetailLevel() const override;
  // Adds "BonusSearchArts", "NumStepAfterSearchArts", "ZoneInfo", "ZoneChanceOfDeath",
  // "IsDead", "Found".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Armor", "Weapon", "UnitRank", "IsAIAction".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Draws death, success and amount from the lobby's generator, in that order.
  void DoProcess() override;
  std::string CheckResources() override;
  // The zone's troops, search bonus, day of the last search and danger now.
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  const TGoodsInfo* FArmor = nullptr;   // a scenario object
  const TGoodsInfo* FWeapon = nullptr;  // a scenario object
  TTypeRecruit FUnitRank = TTypeRecruit::trNovice;
  bool FIsAIAction = false;
  std::int32_t FNumStepAfterSearchArts = 0;
  std::int32_t FBonusSearchArts = 0;
  TRecruits FZoneInfo{};
  std::int32_t FZoneChanceOfDeath = 0;  // mutants plus mutant activity
  bool FIsDead = false;
  TFound FFound{};
};

// A spy of rank FSpyUnit looks at the troops of any zone for money and command points.
class TSpyEventBase : public TOnePlayerEvent {
  TV_EVENT_CLASS(TSpyEventBase, TOnePlayerEvent)

public:
  TZoneData* Zone() const { return FZone; }
  void SetZone(TZoneData* Value) { FZone = Value; }
  TTypeRecruit SpyUnit() const { return FSpyUnit; }
  void SetSpyUnit(TTypeRecruit Value) { FSpyUnit = Value; }
  bool Tech() const { return FTech; }
  const std::array<std::int32_t, 4>& SpyData() const { return FSpyData; }
  std::int32_t Cost() const { return FCost; }
  std::int32_t Chance() const { return FChance; }
  std::int32_t Moves() const { return FMoves; }
  bool GoodLuck() const { return FGoodLuck; }

  // Money of the spy.
  std::int32_t GetMoney() const;
  // Command points of the spy; at least 1.
  std::int32_t GetCommand() const;
  // The chance of success in percent (0 to 100) for the creator's spy against the zone now.
  std::int32_t GetChance() const;

  // Aqua.
  TColor GetColor() const override { return 0xFFFF00; }
  // 1 when the spy succeeded, else 4.
  std::int32_t GetDetailLevel() const override { return FGoodLuck ? 1 : 4; }
  // Adds "SpyData", "Chance", "Cost", "Moves", "Tech", "GoodLuck".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Zone", "SpyUnit".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Draws the spy's luck from the lobby's generator.
  void DoProcess() override;
  std::string CheckResources() override;
  // The price and the chance now.
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  TZoneData* FZone = nullptr;  // not owned; any owner's
  TTypeRecruit FSpyUnit = TTypeRecruit::trNovice;
  bool FTech = false;  // the fraction has a reconnaissance upgrade
  std::array<std::int32_t, 4> FSpyData{};
  std::int32_t FCost = 0;   // money
  std::int32_t FChance = 0;  // percent
  std::int32_t FMoves = 0;  // command points
  bool FGoodLuck = false;
};

// Sends FUnitsCount of an own zone's troops against the mutants living in it.
class TClearZoneBase : public TOnZoneEvent {
  TV_EVENT_CLASS(TClearZoneBase, TOnZoneEvent)

public:
  const TRecruits& UnitsCount() const { return FUnitsCount; }
  void SetUnitsCount(const TRecruits& Value) { FUnitsCount = Value; }
  std::int32_t Cost() const { return FCost; }
  const TRecruits& Mutants() const { return FMutants; }
  const TBattleResult& BattleResult() const { return FBattleResult; }

  // Command points; the zone owner's upgrades lower it, never below 0.
  std::int32_t CalculateCost() const;

  // 3 for the active player's own fight, else 4.
  std::int32_t GetDetailLevel() const override;
  // Adds "Cost", "Mutants" and the battle's result.
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "UnitsCount".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  // The cost and the zone's mutants now.
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  TRecruits FUnitsCount{};
  std::int32_t FCost = 0;
  TRecruits FMutants{};
  TBattleResult FBattleResult;
};

// Erects FBuilding in an own zone.
class TMakeBuild : public TOnZoneEvent {
  TV_EVENT_CLASS(TMakeBuild, TOnZoneEvent)

public:
  const TBuildInfo* Building() const { return FBuilding; }
  void SetBuilding(const TBuildInfo* Value) { FBuilding = Value; }

  std::int32_t GetDetailLevel() const override { return 4; }
  // Adds "BuildName".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;

protected:
  const TBuildInfo* FBuilding = nullptr;  // a scenario object
};

// Demolishes FBuilding in an own zone.
class TDestroyBuild : public TMakeBuild {
  TV_EVENT_CLASS(TDestroyBuild, TMakeBuild)

public:
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;
};

// Abandons an own zone (not the main base): its units' equipment goes back to stock and the
// zone to the scenario's owner of abandoned zones.
class TLeaveZoneBase : public TOnZoneEvent {
  TV_EVENT_CLASS(TLeaveZoneBase, TOnZoneEvent)

public:
  // Command points; upgrades lower them, never below 0.
  std::int32_t GetCost() const;

  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;
};

// Makes an own zone the main base; the first main base is free.
class TSetMainZoneBase : public TOnZoneEvent {
  TV_EVENT_CLASS(TSetMainZoneBase, TOnZoneEvent)

public:
  // Command points: the creator's price of moving the main base, nothing for the first one.
  std::int32_t GetCost() const;

  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;
};

// Moves FUnitsCount troops from one own zone to another along the move paths.
class TArmyMove : public TOnePlayerEvent {
  TV_EVENT_CLASS(TArmyMove, TOnePlayerEvent)

public:
  TZoneData* FromZone() const { return FFromZone; }
  void SetFromZone(TZoneData* Value) { FFromZone = Value; }
  TZoneData* ToZone() const { return FToZone; }
  void SetToZone(TZoneData* Value) { FToZone = Value; }
  const TRecruits& UnitsCount() const { return FUnitsCount; }
  void SetUnitsCount(const TRecruits& Value) { FUnitsCount = Value; }
  std::int32_t Cost() const { return FCost; }
  std::int32_t PathLength() const { return FPathLength; }

  // The path and its cost now; FPathLength 0 (and no cost) when the target cannot be reached.
  void InitGraph();
  // The command points of a move APathLength steps long for a fraction whose upgrades lower
  // the cost by ABonus: what InitGraph charges, and what the army-move screen shows.
  static std::int32_t MoveCost(std::int32_t APathLength, std::int32_t ABonus);

  // Adds "Cost", "PathLength".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "FromZone", "ToZone", "UnitsCount".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Nothing when the target can no longer be reached.
  void DoProcess() override;
  std::string CheckResources() override;
  void PostProcess() override { InitGraph(); }
  std::string GetMessage() const override;

protected:
  TZoneData* FFromZone = nullptr;  // not owned
  TZoneData* FToZone = nullptr;    // not owned
  TRecruits FUnitsCount{};
  std::int32_t FCost = 0;
  std::int32_t FPathLength = 0;
};

// Switches the psy installation (seBrainPsyAlarmEvent) or the mixer (seBrainMixerAlarmEvent)
// on or off; the creator must own the installation's zone.
class TBrainAlarmEventBase : public TOnePlayerEvent {
  TV_EVENT_CLASS(TBrainAlarmEventBase, TOnePlayerEvent)

public:
  TSpecialEvents NumEvent() const { return FNumEvent; }
  void SetNumEvent(TSpecialEvents Value) { FNumEvent = Value; }
  bool TurnOn() const { return FTurnOn; }
  void SetTurnOn(bool Value) { FTurnOn = Value; }

  // "[Form_World].LT_3" with the creator's name and the special event's title.
  std::string GetLogMessage() const override;
  // 3 for the active player's own switch, else 1.
  std::int32_t GetDetailLevel() const override;
  // Adds "NumEvent", "TurnOn".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // When the special event is logged, and as TOnePlayerEvent.
  bool NeedAddToLog() const override;
  std::string CheckResources() override;
  std::string GetMessage() const override { return {}; }

protected:
  TSpecialEvents FNumEvent = TSpecialEvents::seBrainPsyAlarmEvent;
  bool FTurnOn = false;
};

// Registers the zone actions with the event factory (the one-fraction actions' module), the
// artefact search and the mutant fight among them until screens install subclasses of theirs.
void RegisterZoneActionEvents();
