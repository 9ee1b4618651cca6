#pragma once
// The turn cycle of a host or local game: who plays next when a turn ends, the steps that end
// a round in their fixed order, the end-of-round economy of one fraction and the growth and
// raid of the mutants of one zone.
//
// The world events of the round (artefact search, burst, random events, the psy installations,
// desertion, production), the story events, which the lobby runs as a day begins, and the
// achievement check plug in through TEndRoundHooks; a step whose hook is not installed does
// nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/OrderedTextDictionary.h"
#include "UnitsGameLogic/GameEvents.h"

class TBuildInfo;
class TLobbyBase;
class TScenarioSettingsInfo;
class TZoneData;

// The host and local end of a turn: makes the next slot's fraction current when it has not
// played today, else the next computer fraction, else ends the round.
class TFractionEndRoundEventMain : public TFractionEndRoundEventBase {
  TV_EVENT_CLASS(TFractionEndRoundEventMain, TFractionEndRoundEventBase)

public:
  void DoProcess() override;
  // Only with a creator, and as the base.
  bool NeedAddToLog() const override;
  // Queues the start of the turn that follows AEnded's (null: the day's first), or the end of
  // the round, without waiting; the caller holds the lobby's lock.
  static void QueueNextTurn(TLobbyBase& ALobby, const TFractionData* AEnded);
  // A loaded game saved after AFraction's end of turn was applied and before the next start
  // (the host held it while it awaited a lost player, say) has no open turn: queues the next
  // one as that end did. Nothing when AFraction's turn is not over today or the round has
  // ended since. Under the lobby's write lock.
  static void GoOnAfterSavedEnd(TLobbyBase& ALobby, std::int32_t AFraction);
};

// The end of the round; logged only with the debug setting.
class TEndRoundEventBase : public TGameEvent {
  TV_EVENT_CLASS(TEndRoundEventBase, TGameEvent)

public:
  std::string GetLogMessage() const override;
  std::string GetMessage() const override { return {}; }
  std::string GetName() const override { return {}; }
  bool NeedAddToLog() const override;
  // Logs the end of the round and queues the workshop reset.
  void DoProcess() override;
  // Two end-of-round steps for a lobby that follows a host's round (each takes ALobby's write
  // lock): the alive statuses, and the ideology growth of the living fractions.
  static void InternalSetLiveStatusFraction(TLobbyBase& ALobby);
  static void EndRoundChangePercentIdeology(TLobbyBase& ALobby);
};

// The host and local end of the round: queues the end-of-round steps on the task thread.
class TEndRoundEventMain : public TEndRoundEventBase {
  TV_EVENT_CLASS(TEndRoundEventMain, TEndRoundEventBase)

public:
  void DoProcess() override;
};

// The end-of-round economy of one fraction: recruits, food upkeep and command points.
class TResourceProcessEventBase : public TGlobalEvent {
  TV_EVENT_CLASS(TResourceProcessEventBase, TGlobalEvent)

public:
  std::int32_t CountLeaveUnits() const { return FCountLeaveUnits; }

  TColor GetColor() const override { return 17919; }
  std::int32_t GetDetailLevel() const override { return 1; }
  std::string GetMessage() const override;
  std::string GetName() const override;
  // Units left, and the debug setting or the viewer is the fraction.
  bool NeedAddToLog() const override;
  // Adds "CountLeaveUnits".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // EIntOverflow when a sum does not fit 32 bits.
  void DoProcess() override;

protected:
  std::int32_t FCountLeaveUnits = 0;  // units that left for lack of food
};

// Mutant growth in one zone and, by chance, their raid on its owner.
class TMutantsInZoneBase : public TGameEvent {
  TV_EVENT_CLASS(TMutantsInZoneBase, TGameEvent)

public:
  TZoneData* Zone() const { return FZone; }
  void SetZone(TZoneData* Value) { FZone = Value; }
  TFractionData* FractionOwner() const { return FFractionOwner; }
  bool MutantsIsAttack() const { return FMutantsIsAttack; }
  const TBattleResult& BattleResult() const { return FBattleResult; }
  const TRecruits& Mutants() const { return FMutants; }
  const TRecruits& DefendUnits() const { return FDefendUnits; }
  // What the owner lost with its main base; null when it lost none.
  const TOrderedTextDictionary<std::int32_t>* CustomResources() const { return FCustomResources.get(); }

  TColor GetColor() const override;
  std::int32_t GetDetailLevel() const override;
  std::string GetMessage() const override;
  std::string GetName() const override;
  // The mutants raided and, under fog of war, the viewer owns the zone.
  bool NeedAddToLog() const override;
  // Adds "Zone".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // The lost goods, "DefendIndex", "WasFight" and, after a raid, "Mutants", "DefendUnits"
  // and the battle's result.
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // The zone's owner now.
  void PostProcess() override;
  void DoProcess() override;

protected:
  TZoneData* FZone = nullptr;             // not owned
  TFractionData* FFractionOwner = nullptr;  // not owned
  bool FMutantsIsAttack = false;
  TBattleResult FBattleResult;
  TRecruits FMutants{};
  TRecruits FDefendUnits{};
  std::unique_ptr<TOrderedTextDictionary<std::int32_t>> FCustomResources;

private:
  bool MutantsWon() const { return FMutantsIsAttack && FBattleResult.BattleResult == TBattleFinal::brVictory; }
};

// What the end of the round asks of the world events and the achievements. Each Make* gives
// the event to queue (null for none); the other two run their step on the task thread.
// Installed during module initialisation, before a lobby runs.
struct TEndRoundHooks {
  std::function<std::unique_ptr<TBaseEvent>(TFractionData& AFraction)> MakeAutoArtsSearch;
  std::function<std::unique_ptr<TBaseEvent>()> MakeBurst;
  std::function<std::unique_ptr<TBaseEvent>()> MakeRandomEvent;
  std::function<std::unique_ptr<TBaseEvent>(TFractionData& AFraction)> MakeIdeologyLeaveUnits;
  std::function<std::unique_ptr<TBaseEvent>(const TBuildInfo& ABuild, TFractionData& AFraction)> MakeBuildingProduce;
  // The story events' step (argument 0), run as each day begins (TLobbyBase::BeginNewDay).
  std::function<void(std::int32_t AArgument)> EventStory;
  // The psy installation's or the mixer's step (seBrainPsyWorkEvent, seBrainMixerWorkEvent).
  std::function<void(TSpecialEvents AEvent)> EventBrain;
  std::function<void()> CheckAchievements;
};
void SetEndRoundHooks(TEndRoundHooks AHooks);
const TEndRoundHooks& EndRoundHooks();

// Task thread: queues, without waiting, the mutant event of zone AZone (from 1).
void ProcessMutants(std::int32_t AZone);

// Reports, once as a game begins, a constant the end of the round cannot use as it stands: a
// mutant growth step ("ActiveMutantAddEveryPercent") of 0 or less while mutants grow every
// round; such a scenario grows one mutant a rank at most.
void ReportEndRoundConstants(const TScenarioSettingsInfo& AConstants);

// The module's start: registers the end-of-turn, economy, end-of-round and mutant events,
// installs the host and local end of turn, and makes the achievement check the end of round's
// unless another is installed.
void EndRoundInitialize();
