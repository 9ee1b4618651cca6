/*
 * Applies what the world does to the players: special events, the artefact search, production,
 * random events and story events. WorldEventsInitialize registers the event classes with the
 * factory and installs end-of-round hooks that create them; EventStory and EventBrain also queue
 * their events on the lobby. In an event, PostProcess or DoProcess works out the outcome from the
 * running game, DoProcess changes zones, stocks and flags, and the fields it fills are then
 * streamed by ProcessProcessedData and read by NeedAddToLog and GetMessage. Chance comes from the
 * lobby's one generator, so the number and order of draws are part of the result and must not
 * change casually.
 */
#include "UnitsGameLogic/WorldEvents.h"

#include <algorithm>
#include <mutex>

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
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "audio/MediaPlayer.h"

namespace {

using C = TGameDataConverter;
using enum TStoryEventType;

// Guards gWindow, which SetSpecialEventWindow replaces and TryShow copies.
std::mutex gWindowLock;
TSpecialEventWindow gWindow;

template <class... TArgs>
std::string LogText(std::string_view AKey, const TArgs&... AArgs) {
  // Needs at least one argument, since an array cannot be deduced from an empty list. The array
  // outlives the span, which is used within this call.
  const TFormatArg args[] = {TFormatArg(AArgs)...};
  return KeyText(AKey, std::span<const TFormatArg>(args, sizeof...(TArgs)));
}

// The units of ATroops that survive when each one is kept by AKeep, drawn in rank order.
template <class TKeep>
TRecruits EachUnit(const TRecruits& ATroops, TKeep AKeep) {
  // AKeep is called exactly once per unit, so a zone of 3 novices and 2 of the next rank costs 5
  // draws. Keeping the loop per unit keeps the random sequence.
  TRecruits kept{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    for (std::int32_t unit = 0; unit < ATroops[rank]; ++unit)
      if (AKeep()) kept[rank] = CheckedAdd(kept[rank], 1);
  return kept;
}

// How many of ACount units medics save with ABudget at APrice each: every unit is saved while
// the budget still covers the price.
std::int32_t SavedUnits(std::int32_t ACount, std::int32_t ABudget, std::int32_t APrice) {
  // Example: 7 units, budget 10, price 3 gives min(7, 10 / 3) = 3 saved, and the odd 1 stays in
  // the budget. This test comes before the one for a free price, so a negative budget saves nobody
  // even at price 0.
  if (ACount <= 0 || ABudget < APrice) return 0;
  // Also keeps the division below from dividing by 0.
  if (APrice <= 0) return ACount;  // the budget never runs short
  return std::min(ACount, ABudget / APrice);
}

}  // namespace

// --- special events -------------------------------------------------------------------------

const TSpecialEventInfo& TSpecialEvent::Info() const { return TGameEngine::RunningScenario().SpecialEvents(FEventName); }

void TSpecialEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  // ProcessConvertation carries what the creator chose, ProcessProcessedData what processing
  // found; the event number is a choice, and Info() depends on it.
  TGlobalEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessEnum(AStream, "EventNum", FEventName, IsRead);
}

bool TSpecialEvent::NeedAddToLog() const { return Info().AddToGameLog() && TGlobalEvent::NeedAddToLog(); }

std::string TSpecialEvent::GetMessage() const { return LogText("[Form_World].LT_3", FractionName(FFraction), Info().Title()); }

// --- the burst ------------------------------------------------------------------------------

std::string TBurstEventBase::GetLogMessage() const { return GameText("[Form_World].FT_3"); }

void TBurstEventBase::Create() {
  TSpecialEvent::Create();
  // Info() looks the scenario's settings up by this number, so it has to be set before anything
  // else asks for them.
  FEventName = TSpecialEvents::seBurstEvent;
}

void TBurstEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TSpecialEvent::ProcessProcessedData(AStream, IsRead);
  // Sized to one entry per fraction before the loop, so that reading has a slot for each
  // "MedicUsed-" key, counted from 0.
  FMedicUsed.resize(static_cast<std::size_t>(TGameEngine::RunningGame().GetFractionsCount()), 0);
  for (std::size_t i = 0; i < FMedicUsed.size(); ++i)
    C::ProcessValue(AStream, Format("MedicUsed-%d", static_cast<std::int64_t>(i)), FMedicUsed[i], IsRead);
}

// Raises the active mutants first, then kills the units that medics do not save. Zones are
// numbered from 1, fractions from 0.
void TBurstEventBase::DoProcess() {
  const TSpecialEventInfo& burst = Info();
  TGameData& game = TGameEngine::RunningGame();
  if (burst.ActiveMuntantUp())
    for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone)
      game.GetZoneData(zone)->UpdateActiveMutantsPercent(burst.BurstActiveMutantUpCount());
  const std::int32_t fractions = game.GetFractionsCount();
  // Filled with zeros even when the burst kills nobody, so the list has its full length on every
  // path.
  FMedicUsed.assign(static_cast<std::size_t>(fractions), 0);
  if (!burst.KillUnits()) return;

  // Without medics the price must not be 0: the budgets stay 0, and SavedUnits returns nobody
  // because 0 is less than 1. A price of 0 would save everyone.
  const std::int32_t price = burst.MedicCanSave() ? burst.MedicForSaveCount() : 1;
  std::vector<std::int32_t> budget(static_cast<std::size_t>(fractions), 0);
  // A fraction that is no longer alive keeps a budget of 0, whatever medic it still holds.
  if (burst.MedicCanSave())
    for (std::int32_t i = 0; i < fractions; ++i)
      if (game.GetFractionData(i)->IsAlive())
        budget[static_cast<std::size_t>(i)] = game.GetFractionData(i)->GetResources(TFractionResources::frMedic);

  // The budget is shared by the fraction's zones, so the order decides who lives: the highest zone
  // number is served first, and within a zone the ranks in enum order. Example: price 2, budget 5,
  // 3 units of the first rank: 2 are saved for 4, and the 1 left over is too little for the next
  // rank.
  for (std::int32_t number = game.ZonesCount(); number >= 1; --number) {
    TZoneData& zone = *game.GetZoneData(number);
    TFractionData* owner = zone.Owner();
    // Zones without an owner, and those of fractions the event does not apply to, keep their
    // troops.
    if (!owner || !burst.IsWorkForFraction(&owner->Info())) continue;
    const std::size_t index = static_cast<std::size_t>(owner->FractionIndex());
    TRecruits survivors{};
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      const std::int32_t saved = SavedUnits(zone.Troops()[rank], budget[index], price);
      const std::int32_t spent = CheckedMul(saved, price);
      budget[index] = CheckedSub(budget[index], spent);
      // The budget and the fraction's real resource go down together by the same amount, and
      // FMedicUsed keeps the sum for the stream.
      owner->SetResources(TFractionResources::frMedic, CheckedSub(owner->GetResources(TFractionResources::frMedic), spent));
      FMedicUsed[index] = CheckedAdd(FMedicUsed[index], spent);
      survivors[rank] = saved;
    }
    // Written once after the last rank, so the loop above reads the troops as they were before the
    // burst.
    zone.SetTroops(survivors);
  }
}

// --- the psy installation and the mixer -----------------------------------------------------

void TBrainEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TSpecialEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "CountDeath", FCountDeathUnits, IsRead);
  C::ProcessValue(AStream, "Desc", FDesc, IsRead);
  C::ProcessValue(AStream, "ShowEvent", FShowEvent, IsRead);
}

// Kills units by chance in the fraction's zones that hold the working installation, and hands a
// zone left without units to the fraction named by the event. Any event number other than
// seBrainPsyWorkEvent is treated as the mixer.
void TBrainEventBase::DoProcess() {
  if (!FFraction) return;
  const TSpecialEventInfo& brain = Info();
  if (!brain.IsWorkForFraction(&FFraction->Info())) return;
  const TScenarioSettingsInfo& constants = FFraction->Game().Constants();
  const bool psy = FEventName == TSpecialEvents::seBrainPsyWorkEvent;
  TLobbyBase& lobby = RunningLobby();
  // Backwards, so a zone that leaves the fraction does not move the ones still to come.
  for (std::int32_t i = FFraction->ZonesCount() - 1; i >= 0; --i) {
    TZoneData& zone = *FFraction->Zone(i);
    if (!(psy ? constants.BrainPsyWorkForZona(zone.ZoneIndex()) : constants.BrainMixerWorkForZona(zone.ZoneIndex())))
      continue;
    // Set as soon as one zone is affected, even if nobody dies there; NeedAddToLog requires it.
    FShowEvent = true;
    const TRecruits survivors = EachUnit(zone.Troops(), [&] {
      // The draw runs from 0 to 99, so a DeathChance of 30 kills on 0 to 29, which is 30 in 100.
      // The draw is made for each unit, whatever the earlier ones gave.
      if (lobby.Random(100) >= brain.DeathChance()) return true;
      FDesc = true;
      FCountDeathUnits = CheckedAdd(FCountDeathUnits, 1);
      return false;
    });
    // The dead leave the zone also when it changes hands: its new owner gets nobody.
    if (FDesc) zone.SetTroops(survivors);
    // A zone that held no units before the draw passes this test too, and changes owner without a
    // death.
    if (std::all_of(survivors.begin(), survivors.end(), [](std::int32_t ACount) { return ACount <= 0; }))
      zone.SetOwner(brain.NewFraction());
  }
}

bool TBrainEventBase::NeedAddToLog() const { return FShowEvent && TSpecialEvent::NeedAddToLog(); }

// --- desertion ------------------------------------------------------------------------------

void TIdeologyLeaveUnitsEvent::Create() {
  TSpecialEvent::Create();
  FEventName = TSpecialEvents::seIdeologyLeaveUnitsEvent;
}

void TIdeologyLeaveUnitsEvent::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TSpecialEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "CountLeave", FCountLeaveUnits, IsRead);
}

// The chance to stay grows with the fraction's main ideology percent; each unit in each of its
// zones is drawn separately.
void TIdeologyLeaveUnitsEvent::DoProcess() {
  if (!FFraction) return;
  const std::int32_t percent = FFraction->GetMainIdeologyPercent();
  if (!Info().IsWorkForFraction(&FFraction->Info())) return;
  // Example: at 30 percent leaveFrom is 80, the draw plus 1 runs from 1 to 100, and a unit leaves
  // on 80 to 100, which is 21 in 100. At 50 percent only a 100 leaves, and from 51 percent nobody
  // does.
  const std::int32_t leaveFrom = CheckedAdd(percent, 50);
  TLobbyBase& lobby = RunningLobby();
  for (TZoneData* zone : FFraction->Zones()) {
    zone->SetTroops(EachUnit(zone->Troops(), [&] {
      if (lobby.Random(100) + 1 < leaveFrom) return true;
      FCountLeaveUnits = CheckedAdd(FCountLeaveUnits, 1);
      return false;
    }));
  }
}

bool TIdeologyLeaveUnitsEvent::NeedAddToLog() const {
  // Does not go through the base's NeedAddToLog: outside debug mode the line is for the active
  // player's own fraction, and in either mode at least one unit must have left.
  return FCountLeaveUnits >= 1 && (IsActivePlayer(FFraction) || IsDebugMode()) && Info().AddToGameLog() &&
         IsRightDetailLevel();
}

void TIdeologyLeaveUnitsEvent::TryShow() {
  // The callback is copied under the lock and called after it is released. The mutex is not
  // recursive, so a window that called SetSpecialEventWindow would otherwise deadlock, and others
  // would wait while it is open.
  TSpecialEventWindow window;
  {
    std::lock_guard guard(gWindowLock);
    window = gWindow;
  }
  if (window) window(Info(), true, true, FCountLeaveUnits, "");
}

void TIdeologyLeaveUnitsEvent::AutoPlay() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // The window is for a player whose turn it is and who lost units; in every other case the base
  // class plays the event.
  if (!lobby || !FFraction || FCountLeaveUnits < 1 || !lobby->IsPlayerTurn(FFraction->FractionIndex())) {
    TSpecialEvent::AutoPlay();
    return;
  }
  // The sound starts before the window is shown and is stopped once TryShow returns.
  SoundPlayOfEvent(FEventName);
  TryShow();
  if (MediaPlayer) MediaPlayer->StopEventSound();
}

// --- the automatic artefact search ----------------------------------------------------------

void TAutoArtsSearchEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TGlobalEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "FullSearch", FFullSearch, IsRead);
  C::ProcessArray(AStream, "CountArts", FArts, IsRead);
}

void TAutoArtsSearchEventBase::PostProcess() {
  // DoProcess reads this flag, so it has to be worked out before DoProcess runs. With no fraction
  // it is false.
  FFullSearch = FFraction && GetCheckActiveRuleFractionBool(*FFraction, FFraction->Game().Constants().IndexRuleForMaxAutoSearchArts());
}

void TAutoArtsSearchEventBase::DoProcess() {
  if (!FFraction) return;
  // Without the full search, every second eligible zone is searched, and the day's parity picks
  // which. With three eligible zones, an even step searches the first and third, an odd step the
  // second.
  bool turn = FEventStep % 2 == 0;
  for (TZoneData* zone : FFraction->Zones()) {
    const TArtifactTypes arts = zone->ZoneInfo().Artifacts();
    // A zone skipped here does not flip the turn, so the alternation counts eligible zones only.
    // The last test stops a zone from being searched twice for the same step.
    if (arts.Empty() || !zone->IsEnabledAutoSearch() || zone->LastArtifactSearch() >= FEventStep) continue;
    if (turn || FFullSearch) {
      // The zone's lowest class is found.
      for (const TArtifactType type : EnumValues<TArtifactType>())
        if (arts.Contains(type)) {
          std::int32_t& found = FArts[static_cast<std::size_t>(Ord(type))];
          found = CheckedAdd(found, 1);
          break;
        }
      // Marks just the zones really searched; one that missed its turn keeps its old step.
      zone->SetLastArtifactSearch(FEventStep);
    }
    turn = !turn;
  }
  // Finds are summed over the zones first and then added to the stock once per artefact type.
  for (const TArtifactType type : EnumValues<TArtifactType>())
    if (const std::int32_t found = FArts[static_cast<std::size_t>(Ord(type))]; found > 0)
      FFraction->AddStock(Artifacts[type], found);
}

bool TAutoArtsSearchEventBase::NeedAddToLog() const {
  // Debug mode also logs searches that found nothing.
  if (IsDebugMode()) return IsRightDetailLevel();
  const bool found = std::any_of(FArts.begin(), FArts.end(), [](std::int32_t ACount) { return ACount > 0; });
  return IsActivePlayer(FFraction) && found && IsRightDetailLevel();
}

std::string TAutoArtsSearchEventBase::GetMessage() const {
  // Entry 1 of Events titles the full search, entry 0 the ordinary one.
  const TSpecialEventInfo& search = TGameEngine::RunningScenario().SpecialEvents(Events[FFullSearch ? 1 : 0]);
  return LogText("[Form_World].LT_3", FractionName(FFraction), search.Title());
}

// --- production -----------------------------------------------------------------------------

void TBuildingProduceEvent::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TGlobalEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "ProducedCount", FProducedCount, IsRead);
}

void TBuildingProduceEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGlobalEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Building", FBuilding, IsRead);
}

// Counts the fraction's zones that have the building. DoProcess starts from this number, so it
// must be set first; an unknown building leaves it at 0.
void TBuildingProduceEvent::PostProcess() {
  FBuildingsCount = 0;
  const TBuildInfo* build = TGameEngine::RunningScenario().Builds().Find(FBuilding);
  if (!FFraction || !build) return;
  for (const TZoneData* zone : FFraction->Zones())
    if (zone->HasBuilding(build)) ++FBuildingsCount;
}

void TBuildingProduceEvent::DoProcess() {
  const TBuildInfo* build = TGameEngine::RunningScenario().Builds().Find(FBuilding);
  if (!FFraction || !build) return;
  std::int32_t count = FBuildingsCount;
  // Input limits how many buildings work. Example: 5 buildings using 3 each with 10 in stock gives
  // min(5, 10 / 3) = 3, so 9 are taken, and a ResultCount of 2 yields 6. A ConsumeCount of 0 or
  // less takes nothing, lets them all work and avoids the division.
  if (build->ConsumeCount() > 0) {
    count = std::min(count, FFraction->GetStock(build->ConsumedResource()) / build->ConsumeCount());
    FFraction->TakeStock(build->ConsumedResource(), CheckedMul(count, build->ConsumeCount()));
  }
  // A building whose output is below 0 produces nothing rather than taking from the stock.
  FProducedCount = std::max(CheckedMul(count, build->ResultCount()), 0);
  FFraction->AddStock(build->ResultResource(), FProducedCount);
}

bool TBuildingProduceEvent::NeedAddToLog() const {
  const TBuildInfo* build = TGameEngine::RunningScenario().Builds().Find(FBuilding);
  return IsRightDetailLevel() && IsActivePlayer(FFraction) && build && FFraction->HasBuilding(build);
}

std::string TBuildingProduceEvent::GetMessage() const {
  const TScenarioInfo& scenario = TGameEngine::RunningScenario();
  const TBuildInfo* build = scenario.Builds().Find(FBuilding);
  // An identifier the scenario does not know stands in for its own title.
  const std::string title = build ? build->Title() : FBuilding;
  // An output good the scenario lacks was reported as the scenario loaded; it keeps its name.
  const TGoodsInfo* result = build ? scenario.Goods().Find(build->ResultResource()) : nullptr;
  const std::string good = result ? result->Title() : build ? build->ResultResource() : std::string();
  return LogText("[GameLog].LT_20", title, FProducedCount, good);
}

std::string TBuildingProduceEvent::GetName() const { return FractionName(FFraction); }

// --- random events --------------------------------------------------------------------------

void TRandomEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  // The event is drawn in DoProcess, so it is streamed here as a result; in TStoryEventBase it is
  // chosen beforehand and goes through ProcessConvertation.
  C::ProcessValue(AStream, "EventIndex", FEventInfo, IsRead);
  C::ProcessValue(AStream, "Fraction", FFraction, IsRead);
  C::ProcessValue(AStream, "Zone", FZone, IsRead);
  C::ProcessValue(AStream, "Processed", FProcessed, IsRead);
  TSpecificEventBase::ProcessProcessedData(AStream, IsRead);
}

void TRandomEventBase::DoProcess() {
  TLobbyBase& lobby = RunningLobby();
  TGameData& game = TGameEngine::RunningGame();
  const auto& events = game.Scenario().RandomEvents();
  // Both draws are made whatever the scenario holds, so every machine's sequence stays one.
  const std::int32_t index = lobby.Random(static_cast<std::int32_t>(events.size()));
  // Random starts at 0 and zone numbers at 1.
  const std::int32_t zone = lobby.Random(game.ZonesCount()) + 1;
  if (events.empty() || game.ZonesCount() == 0) return;
  // Event and zone are kept even if the checks below end the processing; the fraction is set only
  // once they pass.
  FEventInfo = events[static_cast<std::size_t>(index)].get();
  FZone = game.GetZoneData(zone);
  TFractionData* owner = FZone->Owner();
  // An unknown type keeps its place in the list and does nothing; nobody's zone is struck by
  // nothing either.
  if (!owner || FEventInfo->EventType() == setUnknown || !FEventInfo->IsWorkForFraction(&owner->Info())) return;
  FFraction = owner;
  // Decides whether the event has anything to act on: destroying needs the building to stand,
  // building needs it to be absent. It is asked before DefaultProcessEvent, while the zone is as
  // the event meets it.
  switch (FEventInfo->EventType()) {
    case setDestroy:
      FProcessed = FZone->HasBuilding(FEventInfo->Building());
      break;
    case setBuild:
      FProcessed = !FZone->HasBuilding(FEventInfo->Building());
      break;
    default:
      FProcessed = true;
      break;
  }
  // Keeps the defenders as they stood before the invasion is carried out.
  if (FEventInfo->EventType() == setInvasion) FUnits = FZone->Troops();
  DefaultProcessEvent();
  // An entry in FSkippedFor overrides the answer from the switch, which keeps the event out of the
  // log.
  if (!FSkippedFor.empty()) FProcessed = false;
}

bool TRandomEventBase::NeedAddToLog() const {
  if (!FProcessed || !TSpecificEventBase::NeedAddToLog()) return false;
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  // Under fog of war a player sees just the events that strike their own fraction.
  return !(constants && constants->FogOfWar()) || IsActivePlayer(FFraction);
}

std::string TRandomEventBase::GetMessage() const {
  return LogText("[Form_World].LT_2", FractionName(FFraction), FEventInfo ? FEventInfo->Title() : std::string());
}

std::int32_t TRandomEventBase::GetNeededCount() {
  // Both ends count: 3 to 7 gives a spread of 5, a draw of 0 to 4 and a result of 3 to 7. A spread
  // below 0 is raised to 0 before the draw. Each call draws again, so call it once per use.
  const std::int32_t spread = CheckedAdd(CheckedSub(FEventInfo->CountMax(), FEventInfo->CountMin()), 1);
  return CheckedAdd(FEventInfo->CountMin(), RunningLobby().Random(std::max(spread, 0)));
}

// --- story events ---------------------------------------------------------------------------

void TStoryEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TSpecificEventBase::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "Fraction", FFraction, IsRead);
  C::ProcessValue(AStream, "Zone", FZone, IsRead);
}

void TStoryEventBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TSpecificEventBase::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "EventIndex", FEventInfo, IsRead);
}

void TStoryEventBase::PostProcess() {
  // Zone 0 means the story event has no place on the map; zone and fraction then stay as they are.
  if (!FEventInfo || FEventInfo->Zone() == 0) return;
  FZone = TGameEngine::RunningGame().GetZoneData(FEventInfo->Zone());
  FFraction = FZone->Owner();
  if (FEventInfo->EventType() == setInvasion) FUnits = FZone->Troops();
}

// Carries the event out, then records its outcome as flags that later story events can test. For
// types that are not checks the outcome is true.
void TStoryEventBase::DoProcess() {
  if (!FEventInfo) return;
  DefaultProcessEvent();
  const TStoryEventInfo& info = *FEventInfo;
  const TStoryEventType type = info.EventType();
  TGameData& game = TGameEngine::RunningGame();
  // A move without a zone has no place on the map.
  if ((type == setMCMove || type == setMCAttack) && FZone) game.SetIcon(info.Icon(), FZone->ZoneInfo().Position());
  bool outcome = true;
  if (IsCheckType(type)) {
    // A skipped check counts as failed, and the zone and fraction are not touched.
    if (!FSkippedFor.empty()) {
      outcome = false;
    } else if (type == setCheckBuilding) {
      outcome = FZone->HasBuilding(info.Building());
    } else {
      const std::int32_t stock = FFraction->GetStock(info.Resource()->Identificator());
      const std::int32_t needed = GetNeededCount();
      // With a stock of 10 and 10 needed, the equal, at-least and at-most checks hold, while
      // not-equal, more and less fail. The default case is the strict less.
      switch (type) {
        case setCheckEResources: outcome = stock == needed; break;
        case setCheckNEResources: outcome = stock != needed; break;
        case setCheckGEResources: outcome = stock >= needed; break;
        case setCheckLEResources: outcome = stock <= needed; break;
        case setCheckGResources: outcome = stock > needed; break;
        default: outcome = stock < needed; break;
      }
    }
  }
  // Stored under the event's own name, the flag StoryEventFires looks at: an event of step 0 that
  // is not repeatable stops once it is true, while a failed check stores false and is tried again.
  game.SetEventFlag(info.Name(), outcome);
  // A check passes its outcome on to the result flag; other types write the value the scenario
  // gives.
  if (info.IsChangeEventFlag()) game.SetEventFlag(info.ResultFlag(), IsCheckType(type) ? outcome : info.ResultFlagStatusNeed());
}

std::string TStoryEventBase::GetMessage() const {
  std::string title = FEventInfo ? FEventInfo->Title() : std::string();
  // A story event of no zone belongs to no fraction: its line is its title, with no empty name
  // and colon before it.
  if (!FFraction) return title;
  return LogText("[Form_World].LT_1", FractionName(FFraction), title);
}

// A fixed number from the scenario, with no draw, unlike the random event's.
std::int32_t TStoryEventBase::GetNeededCount() { return FEventInfo->ParamCount(); }

// --- the end-of-round steps -----------------------------------------------------------------

void EventBrain(TSpecialEvents ABrainEvent) {
  TLobbyBase& lobby = RunningLobby();
  // Events queued earlier finish first, so the fractions are read from a settled state.
  lobby.WaitEventsQueueIsEmpty();
  std::int32_t fractions;
  {
    TLobbyReadLock lock(lobby);
    fractions = TGameEngine::RunningGame().GetFractionsCount();
  }
  for (std::int32_t i = 0; i < fractions; ++i) {
    // One event per fraction, including those the event does not apply to; DoProcess returns early
    // for them.
    auto event = GetEventFactory().CreateEvent<TBrainEventBase>();
    event->SetEventNum(ABrainEvent);
    {
      TLobbyReadLock lock(lobby);
      event->SetFraction(TGameEngine::RunningGame().GetFractionData(i));
    }
    // Not awaited. The read lock has already been released at this point.
    lobby.AddAndProcessEvent(std::move(event), false);
  }
}

namespace {

// Whether story event AInfo happens as the current day begins; under the read lock.
bool StoryEventFires(const TStoryEventInfo& AInfo) {
  const TGameData& game = TGameEngine::RunningGame();
  // Step 0 is tied to no day: such an event is due each time if repeatable, otherwise until its
  // own flag is true. An event with step 5 is due when the current step is 5, whatever its flag.
  const bool due = (AInfo.Step() == 0 && (AInfo.Repeatable() || !game.GetEventFlag(AInfo.Name()))) ||
                   AInfo.Step() == game.CurrentStep();
  if (!due) return false;
  if (AInfo.Zone() != 0) {
    const TFractionData* owner = game.GetZoneData(AInfo.Zone())->Owner();
    // A zone without an owner is asked about with null, so the scenario's settings decide whether
    // the event happens there.
    if (!AInfo.IsWorkForFraction(owner ? &owner->Info() : nullptr)) return false;
  }
  return AInfo.CheckFlags();
}

}  // namespace

void EventStory(std::int32_t AArgument) {
  TLobbyBase& lobby = RunningLobby();
  lobby.WaitEventsQueueIsEmpty();
  for (const auto& info : TGameEngine::RunningScenario().StoryEvents()) {
    bool fires;
    {
      // The lock is taken anew for each story event, so the test sees the flags set by the one
      // before, and is released before the event is awaited.
      TLobbyReadLock lock(lobby);
      fires = StoryEventFires(*info);
    }
    if (!fires) continue;
    auto event = GetEventFactory().CreateEvent<TStoryEventBase>();
    // The scenario keeps ownership; the event holds a plain pointer.
    event->SetEventInfo(info.get());
    // Awaited, so the next story event sees its flags and effects.
    lobby.AddAndProcessEvent(std::move(event), true);
  }
}

void SoundPlayOfEvent(TSpecialEvents NumEvent) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // Does nothing without a scenario or a media player, so callers need not check either.
  if (!scenario || !MediaPlayer) return;
  const TSpecialEventInfo& event = scenario->SpecialEvents(NumEvent);
  if (event.SoundFXForOwner()) MediaPlayer->PlayEventSound(event.SoundFXForOwnerFile(), ":active:\\");
}

void SetSpecialEventWindow(TSpecialEventWindow AWindow) {
  std::lock_guard guard(gWindowLock);
  gWindow = std::move(AWindow);
}

void WorldEventsInitialize() {
  // The classes are registered before the hooks that create them are installed.
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TBurstEventBase>();
  factory.RegisterBase<TAutoArtsSearchEventBase>();
  factory.RegisterBase<TIdeologyLeaveUnitsEvent>();
  factory.RegisterBase<TStoryEventBase>();
  factory.RegisterBase<TRandomEventBase>();
  factory.RegisterBase<TBrainEventBase>();
  factory.RegisterBase<TBuildingProduceEvent>();

  // Starting from the present hooks and replacing single ones leaves those set elsewhere in place;
  // a fresh structure would drop them.
  TEndRoundHooks hooks = EndRoundHooks();  // keeps the achievement check
  hooks.MakeAutoArtsSearch = [](TFractionData& AFraction) {
    auto event = GetEventFactory().CreateEvent<TAutoArtsSearchEventBase>();
    event->SetFraction(&AFraction);
    return std::unique_ptr<TBaseEvent>(std::move(event));
  };
  // The burst and the random event get no fraction here, because their DoProcess finds the
  // fractions concerned itself.
  hooks.MakeBurst = [] { return std::unique_ptr<TBaseEvent>(GetEventFactory().CreateEvent<TBurstEventBase>()); };
  hooks.MakeRandomEvent = [] { return std::unique_ptr<TBaseEvent>(GetEventFactory().CreateEvent<TRandomEventBase>()); };
  hooks.MakeIdeologyLeaveUnits = [](TFractionData& AFraction) {
    auto event = GetEventFactory().CreateEvent<TIdeologyLeaveUnitsEvent>();
    event->SetFraction(&AFraction);
    return std::unique_ptr<TBaseEvent>(std::move(event));
  };
  hooks.MakeBuildingProduce = [](const TBuildInfo& ABuild, TFractionData& AFraction) {
    auto event = GetEventFactory().CreateEvent<TBuildingProduceEvent>();
    event->SetBuilding(ABuild.Identificator());
    event->SetFraction(&AFraction);
    return std::unique_ptr<TBaseEvent>(std::move(event));
  };
  hooks.EventStory = EventStory;
  hooks.EventBrain = EventBrain;
  SetEndRoundHooks(std::move(hooks));
}
