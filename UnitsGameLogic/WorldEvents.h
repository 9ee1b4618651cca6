#pragma once
// The world's part of the end of a round: the periodic burst, the psy installation and the
// mixer, a random event, desertion under a weak ideology, the automatic artefact search and the
// production of buildings; and the due story events, which happen as a day begins. The turn cycle's end-of-round steps make
// these events through TEndRoundHooks, which this module installs; each event is applied on
// the lobby's event thread, and its results travel with it, so every machine and every replay
// shows the same deaths, desertions and finds.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/StoryEffects.h"

class TSpecialEventInfo;

// One of the scenario's special events happening to FFraction (none for the burst).
class TSpecialEvent : public TGlobalEvent {
  TV_EVENT_CLASS(TSpecialEvent, TGlobalEvent)

public:
  TSpecialEvents EventNum() const { return FEventName; }
  void SetEventNum(TSpecialEvents Value) { FEventName = Value; }
  // The scenario's description of the event.
  const TSpecialEventInfo& Info() const;

  // Adds "EventNum".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // The description's "AddToGameLog" and the world-event rule.
  bool NeedAddToLog() const override;
  // "[Form_World].LT_3" with the fraction's name and the event's title.
  std::string GetMessage() const override;

protected:
  TSpecialEvents FEventName = TSpecialEvents::seMoveMoneyEvent;
};

// The burst: raises the mutants' activity everywhere and kills the units that medics do not
// save, the zones with the highest numbers first.
class TBurstEventBase : public TSpecialEvent {
  TV_EVENT_CLASS(TBurstEventBase, TSpecialEvent)

public:
  // Medics each fraction spent (by fraction index).
  const std::vector<std::int32_t>& MedicUsed() const { return FMedicUsed; }

  // "[Form_World].FT_3" alone.
  std::string GetLogMessage() const override;
  void Create() override;
  // "MedicUsed-<fraction index>", one for each of the game's fractions.
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;

protected:
  std::vector<std::int32_t> FMedicUsed;
};

// The psy installation or the mixer (FEventName) working on one fraction's covered zones:
// units die by chance, and zones left empty pass to the event's new fraction.
class TBrainEventBase : public TSpecialEvent {
  TV_EVENT_CLASS(TBrainEventBase, TSpecialEvent)

public:
  bool ShowEvent() const { return FShowEvent; }
  bool Desc() const { return FDesc; }
  std::int32_t CountDeathUnits() const { return FCountDeathUnits; }

  // "CountDeath", "Desc", "ShowEvent".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // Only when some zone of the fraction was covered.
  bool NeedAddToLog() const override;

protected:
  bool FShowEvent = false;  // a zone of the fraction was covered
  bool FDesc = false;       // a unit died
  std::int32_t FCountDeathUnits = 0;
};

// Desertion: each unit of a fraction whose main ideology is weak leaves by chance.
class TIdeologyLeaveUnitsEvent : public TSpecialEvent {
  TV_EVENT_CLASS(TIdeologyLeaveUnitsEvent, TSpecialEvent)

public:
  std::int32_t CountLeaveUnits() const { return FCountLeaveUnits; }

  void Create() override;
  // "CountLeave".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // Units left, the viewer is the fraction (or debug mode), the description logs it, and the
  // detail level.
  bool NeedAddToLog() const override;
  // Main thread: the event window with the count of deserters.
  void TryShow() override;
  // Main thread: on the fraction's own turn, with its sound, when units left.
  void AutoPlay() override;

protected:
  std::int32_t FCountLeaveUnits = 0;
};

// The automatic artefact search of one fraction: the full search takes every eligible zone,
// the partial one every other, starting with the first on even days.
class TAutoArtsSearchEventBase : public TGlobalEvent {
  TV_EVENT_CLASS(TAutoArtsSearchEventBase, TGlobalEvent)

public:
  // The special event shown: [false] the partial search, [true] the full one.
  static constexpr std::array<TSpecialEvents, 2> Events{TSpecialEvents::seSearchArtsPartAutoEvent,
                                                        TSpecialEvents::seSearchArtsMaxAutoEvent};

  bool FullSearch() const { return FFullSearch; }
  // Finds per class: low, medium, high.
  const std::array<std::int32_t, 3>& Arts() const { return FArts; }

  TColor GetColor() const override { return 0x008000; }
  std::int32_t GetDetailLevel() const override { return 1; }
  // "FullSearch", "CountArts".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // In debug mode by the detail level; otherwise for the fraction's own viewer when something
  // was found.
  bool NeedAddToLog() const override;
  // Whether the fraction has the full search.
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  bool FFullSearch = false;
  std::array<std::int32_t, 3> FArts{};
};

// The production of one building kind (FBuilding) in every zone of FFraction that has it.
class TBuildingProduceEvent : public TGlobalEvent {
  TV_EVENT_CLASS(TBuildingProduceEvent, TGlobalEvent)

public:
  const std::string& Building() const { return FBuilding; }
  void SetBuilding(std::string Value) { FBuilding = std::move(Value); }
  std::int32_t ProducedCount() const { return FProducedCount; }
  std::int32_t BuildingsCount() const { return FBuildingsCount; }

  // "ProducedCount".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Building".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // The viewer is the fraction, which has the building somewhere, and the detail level.
  bool NeedAddToLog() const override;
  // The fraction's zones with the building.
  void PostProcess() override;
  std::string GetMessage() const override;
  std::string GetName() const override;

protected:
  std::string FBuilding;
  std::int32_t FProducedCount = 0;
  std::int32_t FBuildingsCount = 0;  // fixed before applying, never stored
};

// A random event of the scenario on a random zone, for the zone's owner.
class TRandomEventBase : public TSpecificEventBase<TRandomEventInfo> {
  TV_EVENT_CLASS(TRandomEventBase, TSpecificEventBase<TRandomEventInfo>)

public:
  bool Processed() const { return FProcessed; }

  // "EventIndex", "Fraction", "Zone", "Processed", then the effect's results.
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Draws the event and the zone, then applies the effect when it works for the owner.
  void DoProcess() override;
  // Only an event that acted; under fog of war only for the fraction's own viewer.
  bool NeedAddToLog() const override;
  // "[Form_World].LT_2" with the fraction's name and the event's title.
  std::string GetMessage() const override;
  // A new draw between the description's bounds.
  std::int32_t GetNeededCount() override;

protected:
  bool FProcessed = false;  // the event acted
};

// A story event of the scenario: its effect, the map icon of a move or an attack, and the
// story flags it leaves.
class TStoryEventBase : public TSpecificEventBase<TStoryEventInfo> {
  TV_EVENT_CLASS(TStoryEventBase, TSpecificEventBase<TStoryEventInfo>)

public:
  // The effect's results, then "Fraction" and "Zone".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "EventIndex".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // The description's zone, its owner and, for an invasion, its troops.
  void PostProcess() override;
  // "[Form_World].LT_1" with the fraction's name and the event's title.
  std::string GetMessage() const override;
  // The description's amount.
  std::int32_t GetNeededCount() override;
};

// Task thread: once the event queue is empty, a TBrainEventBase of ABrainEvent
// (seBrainPsyWorkEvent or seBrainMixerWorkEvent) for every fraction, queued without waiting.
void EventBrain(TSpecialEvents ABrainEvent);
// Task thread, as a day begins: once the event queue is empty, each due story event whose
// zone's owner it works for and whose flags hold, in the scenario's order, each awaited before
// the next is considered. The argument is not used.
void EventStory(std::int32_t AArgument);
// Plays the sound of special event NumEvent for the fraction concerned, when it has one and
// a media player exists.
void SoundPlayOfEvent(TSpecialEvents NumEvent);

// How the event window shows one special event: the event, its status, whether the target
// picture and the count show, the count and the text its description is formatted with.
// The event window installs it; until then nothing is shown.
using TSpecialEventWindow = std::function<void(const TSpecialEventInfo& AEvent, bool AStatus, bool AShowImgResource,
                                               std::int32_t AResourceCount, const std::string& ACustomParam)>;
void SetSpecialEventWindow(TSpecialEventWindow AWindow);

// The module's start: registers the world events and installs them behind the end of the
// round, keeping the achievement check installed there.
void WorldEventsInitialize();
