#pragma once
// The display classes of the world's events: each replaces its logic base in the event factory
// and only changes how the event shows itself in the event window (TryShow when the player
// picks it in the game log, AutoPlay when the replay plays it on the fraction's turn). Saves
// and peers keep the base's name.

#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

class TMoveMoney : public TMoveMoneyBase {
  TV_EVENT_CLASS(TMoveMoney, TMoveMoneyBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TBrainAlarmEvent : public TBrainAlarmEventBase {
  TV_EVENT_CLASS(TBrainAlarmEvent, TBrainAlarmEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TBurstEvent : public TBurstEventBase {
  TV_EVENT_CLASS(TBurstEvent, TBurstEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TAutoArtsSearchEvent : public TAutoArtsSearchEventBase {
  TV_EVENT_CLASS(TAutoArtsSearchEvent, TAutoArtsSearchEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TResourceProcessEvent : public TResourceProcessEventBase {
  TV_EVENT_CLASS(TResourceProcessEvent, TResourceProcessEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TRandomEvent : public TRandomEventBase {
  TV_EVENT_CLASS(TRandomEvent, TRandomEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TStoryEvent : public TStoryEventBase {
  TV_EVENT_CLASS(TStoryEvent, TStoryEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;

private:
  // The window with (AWithSound) or without the event's sound, then an invasion's battle.
  void Show(bool AWithSound);
};

class TBrainEvent : public TBrainEventBase {
  TV_EVENT_CLASS(TBrainEvent, TBrainEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

class TAchivementEvent : public TAchivementEventBase {
  TV_EVENT_CLASS(TAchivementEvent, TAchivementEventBase)
public:
  void TryShow() override;
  void AutoPlay() override;
};

// What the window shows for a special event: the status of its description, whether the
// resource's picture and the count show, and the count.
struct TSpecialEventView {
  bool Status;
  bool ShowImgResource;
  std::int32_t Count;
};
// The burst seen by the active fraction: medics spent (negative: none recorded) and whether it
// still has medics; a burst that kills units and lets medics save them shows the count.
TSpecialEventView BurstView(bool AKillsAndMedicsSave, std::int32_t AMedicUsed, bool AHasMedics);
// The automatic search's finds: the count is their sum (EIntOverflow when it leaves 32 bits).
TSpecialEventView ArtsSearchView(const std::array<std::int32_t, 3>& AArts);
// The psy installation's or mixer's work on a fraction.
TSpecialEventView BrainView(bool ADesc, std::int32_t ACountDeathUnits);
