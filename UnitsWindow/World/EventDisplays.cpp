// The display classes of the world's events and their registration.
#include "UnitsWindow/World/EventDisplays.h"

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "audio/MediaPlayer.h"
#include "core/Checked.h"
#include "services/Global.h"

namespace EventDisplays {

constexpr const char* kActive = ":active:\\";

TLobbyBase* Lobby() { return TGameEngine::Lobby(); }

// A missing lobby counts as read-only, so callers that test this also do without a lobby.
bool ReadOnly() {
  TLobbyBase* lobby = Lobby();
  return !lobby || lobby->IsReadOnly();
}

// False for a null fraction or a missing lobby, which lets the callers pass their fraction pointer
// unchecked.
bool IsTurnOf(const TFractionData* AFraction) {
  TLobbyBase* lobby = Lobby();
  return lobby && AFraction && lobby->IsPlayerTurn(AFraction->FractionIndex());
}

// Gives -1 without a lobby; the lobby itself can give -2, for the judge. Check for a negative
// value before using the result as an index.
std::int32_t ActiveFraction() {
  TLobbyBase* lobby = Lobby();
  return lobby ? lobby->GetActivePlayerFraction() : -1;
}

// The result points into the running scenario's own data and is null when no scenario is loaded.
const TSpecialEventInfo* Special(TSpecialEvents AEvent) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  return scenario ? &scenario->SpecialEvents(AEvent) : nullptr;
}

// The window with a special event, shown modally over the hidden screen.
void ShowSpecial(TSpecialEvents AEvent, const TSpecialEventView& AView, const std::string& AParam = {}) {
  const TSpecialEventInfo* info = Special(AEvent);
  // Without a scenario or an event window the event passes silently; callers need not check
  // either.
  if (!info || !Window_Event) return;
  Window_Event->Inicialization();
  Window_Event->InicializationSpecialEvent(*info, AView.Status, AView.ShowImgResource, AView.Count, AParam);
  Window_Event->ShowModal(true);
}

void StopSound() {
  if (MediaPlayer) MediaPlayer->StopEventSound();
}

void PlayOptionSound(const TEventOptions& AOptions) {
  if (AOptions.NeedSound && MediaPlayer) MediaPlayer->PlayEventSound(AOptions.Sound, kActive);
}

}  // namespace EventDisplays

// A burst that does not both kill units and let medics save them gives a fixed view without a
// count. Otherwise the status is true only if a medic count was recorded and the fraction still
// has medics: 3 used with medics left gives {true, true, 3}, 3 used with none left gives {false,
// true, 3}.
TSpecialEventView BurstView(bool AKillsAndMedicsSave, std::int32_t AMedicUsed, bool AHasMedics) {
  if (!AKillsAndMedicsSave) return {true, false, 0};
  return {AMedicUsed >= 0 && AHasMedics, true, AMedicUsed};
}

// Finds of 2, 0 and 3 give {true, true, 5}; three zeros give {false, false, 0}, the description of
// an empty search. The additions are checked, so a sum beyond 32 bits raises instead of wrapping
// to a negative number that would read as nothing found.
TSpecialEventView ArtsSearchView(const std::array<std::int32_t, 3>& AArts) {
  const std::int32_t sum = CheckedAdd(CheckedAdd(AArts[0], AArts[1]), AArts[2]);
  return {sum > 0, sum > 0, sum};
}

// Without ADesc the count is ignored. With it the status is true even when nobody died: 0 deaths
// give {true, false, 0}, 4 deaths give {true, true, 4}. A negative count is shown as 0.
TSpecialEventView BrainView(bool ADesc, std::int32_t ACountDeathUnits) {
  if (!ADesc) return {false, false, 0};
  return {true, ACountDeathUnits > 0, ACountDeathUnits > 0 ? ACountDeathUnits : 0};
}

// ---- money ----

void TMoveMoney::TryShow() {
  EventDisplays::ShowSpecial(TSpecialEvents::seMoveMoneyEvent, {true, true, FMoney}, FractionName(FEventCreator));
}

void TMoveMoney::AutoPlay() {
  // Only the other fraction of the transfer, on its turn, gets the window; everyone else gets the
  // base's replay.
  if (!EventDisplays::IsTurnOf(FOtherFraction)) return TMoveMoneyBase::AutoPlay();
  SoundPlayOfEvent(TSpecialEvents::seMoveMoneyEvent);
  TryShow();
  // The modal window has closed by now, so its sound ends with it. This step touches no member of
  // the event, which may be gone if the game was stopped meanwhile; the other AutoPlay methods
  // here keep to the same order.
  EventDisplays::StopSound();
}

// ---- the psy installation's switch ----

void TBrainAlarmEvent::TryShow() { EventDisplays::ShowSpecial(FNumEvent, {FTurnOn, false, 0}); }

void TBrainAlarmEvent::AutoPlay() {
  // A read-only lobby leaves the event to the base's replay and opens no window. Unlike most
  // displays here, this one is not tied to a fraction's turn.
  if (EventDisplays::ReadOnly()) return TBrainAlarmEventBase::AutoPlay();
  SoundPlayOfEvent(TSpecialEvents::seBrainPsyAlarmEvent);
  TryShow();
  EventDisplays::StopSound();
}

// ---- the burst ----

void TBurstEvent::TryShow() {
  const std::int32_t active = EventDisplays::ActiveFraction();
  if (active == -2) return;  // the judge sees no window
  const TSpecialEventInfo* info = EventDisplays::Special(TSpecialEvents::seBurstEvent);
  if (!info) return;
  // Stays -1, meaning no medics recorded, when the active fraction has no entry in FMedicUsed;
  // BurstView then gives a false status.
  std::int32_t used = -1;
  bool medics = false;
  // The read lock ends with this block, so it is not held while the modal window waits for the
  // player.
  if (TLobbyBase* lobby = EventDisplays::Lobby()) {
    TLobbyReadLock lock(*lobby);
    if (active >= 0 && static_cast<std::size_t>(active) < FMedicUsed.size()) used = FMedicUsed[static_cast<std::size_t>(active)];
    if (const TFractionData* fraction = lobby->GetActivePlayer())
      medics = fraction->GetResources(TFractionResources::frMedic) > 0;
  }
  EventDisplays::ShowSpecial(TSpecialEvents::seBurstEvent, BurstView(info->KillUnits() && info->MedicCanSave(), used, medics));
}

void TBurstEvent::AutoPlay() {
  // The camera shake and sound belong to the replay alone; picking the burst in the game log calls
  // TryShow and shows just the window.
  if (EventDisplays::ReadOnly()) return;
  SoundPlayOfEvent(TSpecialEvents::seBurstEvent);
  if (Form_World) Form_World->CameraShake();
  TryShow();
  EventDisplays::StopSound();
}

// ---- the automatic artefact search ----

void TAutoArtsSearchEvent::TryShow() {
  // The same index picks the window here and the sound in AutoPlay, so the two match: entry 1 for
  // a full search, entry 0 otherwise.
  EventDisplays::ShowSpecial(Events[FFullSearch ? 1 : 0], ArtsSearchView(FArts));
}

void TAutoArtsSearchEvent::AutoPlay() {
  if (!EventDisplays::IsTurnOf(FFraction)) return;
  SoundPlayOfEvent(Events[FFullSearch ? 1 : 0]);
  TryShow();
  EventDisplays::StopSound();
}

// ---- food ----

void TResourceProcessEvent::TryShow() {
  EventDisplays::ShowSpecial(TSpecialEvents::seNoFoodEvent, {true, true, FCountLeaveUnits});
}

void TResourceProcessEvent::AutoPlay() {
  // With no units leaving there is no news, so neither sound nor window appears.
  if (FCountLeaveUnits <= 0 || !EventDisplays::IsTurnOf(FFraction)) return;
  SoundPlayOfEvent(TSpecialEvents::seNoFoodEvent);
  TryShow();
  EventDisplays::StopSound();
}

// ---- random events ----

void TRandomEvent::TryShow() {
  if (!Window_Event || !FEventInfo) return;
  // Another fraction's event stays hidden from the active player, except in debug mode. Fractions
  // are compared by index, as the lobby names the active one by index only.
  if (FractionIndexOf(FFraction) != EventDisplays::ActiveFraction() && !GetDebugStatus()) return;
  Window_Event->Inicialization();
  Window_Event->InicializationRandomEvent(*this, FRealCount > 0);
  Window_Event->ShowModal(true);
}

void TRandomEvent::AutoPlay() {
  if (!FProcessed || !FFraction || !FEventInfo || !EventDisplays::IsTurnOf(FFraction)) return;
  // Here the owner is whoever holds the event's zone; in story events the same word means that the
  // active fraction is the event's own.
  const bool owner = FZone && FZone->Owner() == FFraction;
  EventDisplays::PlayOptionSound(FEventInfo->EventOptions(owner));
  TryShow();
  EventDisplays::StopSound();
}

// ---- story events ----

void TStoryEvent::Show(bool AWithSound) {
  // Shared by TryShow (silent) and AutoPlay (with sound). Both check NeedShow first; this method
  // does not.
  if (!Window_Event || !FEventInfo) return;
  const bool owner = FractionIndexOf(FFraction) == EventDisplays::ActiveFraction();
  if (AWithSound) EventDisplays::PlayOptionSound(FEventInfo->EventOptions(owner));
  Window_Event->Inicialization();
  Window_Event->InicializationStoryEvent(*this, owner, FRealCount > 0 && owner);
  // Must be made before the window opens, since it is what tells afterwards whether the event
  // still exists. The steps after the check read FEventInfo and pass the event on, which a freed
  // event could not bear.
  const TShownEventMark shown;
  Window_Event->ShowModal(true);
  EventDisplays::StopSound();
  // A game stopped while the window showed has freed this event.
  if (!shown.StillHeld()) return;
  if (FEventInfo->EventType() != TStoryEventType::setInvasion || !TWindow_Event::OnShowInvasion) return;
  const std::int32_t active = EventDisplays::ActiveFraction();
  const TFractionInfo* invader = FEventInfo->Owner();
  const TGameData* game = TGameEngine::Game();
  // The active fraction is the invader when its info is the very object the event names as owner;
  // the addresses are compared, not the contents. The range check keeps -1 and -2 away from
  // GetFractionData.
  const bool invading = invader && game && active >= 0 && active < game->GetFractionsCount() &&
                        &game->GetFractionData(active)->Info() == invader;
  // The battle is shown to the invader, to the event's own fraction and in debug mode. The second
  // argument is true for a viewer who is not the event's own fraction.
  if (invading || owner || GetDebugStatus()) TWindow_Event::OnShowInvasion(*this, !owner);
}

void TStoryEvent::TryShow() {
  if (!FEventInfo) return;
  // The camera moves even if the event's options then keep the window closed.
  if (GetManualMoveToZoneBool() && FZone) TGlobal::MoveCameraToZone(FZone->ZoneIndex());
  const bool owner = FractionIndexOf(FFraction) == EventDisplays::ActiveFraction();
  if (FEventInfo->EventOptions(owner).NeedShow) Show(false);
}

void TStoryEvent::AutoPlay() {
  if (!FEventInfo) return;
  const bool owner = FractionIndexOf(FFraction) == EventDisplays::ActiveFraction();
  const TStoryEventType type = FEventInfo->EventType();
  const bool iconEvent = type == TStoryEventType::setMCMove || type == TStoryEventType::setMCAttack;
  const TPoint position = FZone ? FZone->ZoneInfo().Position() : TPoint{};
  // Either the icon moves or, if the setting allows, the camera does, and both come before the
  // modal window, so the map is already in place behind it. Icon events leave the camera alone.
  if (!EventDisplays::ReadOnly() && FEventInfo->EventOptions(owner).NeedShow) {
    if (iconEvent)
      TGlobal::MoveIcon(FEventInfo->Icon(), position);
    else if (GetAutoMoveToZoneBool() && FZone)
      TGlobal::MoveCameraToZone(FZone->ZoneIndex());
    Show(true);
    return;
  }
  // Reached only when no window was shown: the judge's map still has to take the icon's new
  // position.
  if (EventDisplays::ActiveFraction() == -2 && iconEvent) TGlobal::SetIcon(FEventInfo->Icon(), position);
}

// ---- the psy installation's work ----

void TBrainEvent::TryShow() {
  // The same rule as for random events: the game log opens only the active fraction's own event,
  // unless in debug mode.
  if (FractionIndexOf(FFraction) != EventDisplays::ActiveFraction() && !GetDebugStatus()) return;
  EventDisplays::ShowSpecial(FEventName, BrainView(FDesc, FCountDeathUnits));
}

void TBrainEvent::AutoPlay() {
  if (!FShowEvent || !EventDisplays::IsTurnOf(FFraction)) return;
  SoundPlayOfEvent(FEventName);
  TryShow();
  EventDisplays::StopSound();
}

// ---- achievements ----

void TAchivementEvent::TryShow() {
  if (!Window_Event) return;
  Window_Event->Inicialization();
  Window_Event->InicializationAchvement(FAchivIndex);
  Window_Event->ShowModal(true);
}

void TAchivementEvent::AutoPlay() {
  // Not tied to a fraction's turn: the window opens in any lobby that is not read-only.
  if (EventDisplays::ReadOnly()) return;
  if (GetParamAchivBool(FAchivIndex, "SoundFX") && MediaPlayer)
    MediaPlayer->PlayEventSound(GetParamAchivStr(FAchivIndex, "SoundFXWayFile"), EventDisplays::kActive);
  TryShow();
  EventDisplays::StopSound();
}

// ---- registration ----

void RegisterWorldEventDisplays() {
  // Each display takes the place of its logic base in the factory, so a new display class has no
  // effect until it is added here.
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TMoveMoneyBase, TMoveMoney>();
  factory.OverrideEvent<TBrainAlarmEventBase, TBrainAlarmEvent>();
  factory.OverrideEvent<TBurstEventBase, TBurstEvent>();
  factory.OverrideEvent<TAutoArtsSearchEventBase, TAutoArtsSearchEvent>();
  factory.OverrideEvent<TResourceProcessEventBase, TResourceProcessEvent>();
  factory.OverrideEvent<TRandomEventBase, TRandomEvent>();
  factory.OverrideEvent<TStoryEventBase, TStoryEvent>();
  factory.OverrideEvent<TBrainEventBase, TBrainEvent>();
  factory.OverrideEvent<TAchivementEventBase, TAchivementEvent>();
  // The logic's own desertion event shows through the same window.
  SetSpecialEventWindow([](const TSpecialEventInfo& AEvent, bool AStatus, bool AShowImgResource, std::int32_t ACount,
                           const std::string& ACustomParam) {
    // The window is looked up when the event fires, not at registration, so the displays may be
    // registered before the window is created.
    if (!Window_Event) return;
    Window_Event->Inicialization();
    Window_Event->InicializationSpecialEvent(AEvent, AStatus, AShowImgResource, ACount, ACustomParam);
    Window_Event->ShowModal(true);
  });
}
