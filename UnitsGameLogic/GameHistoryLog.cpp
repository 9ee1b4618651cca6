/*
 * Keeps the applied events in one vector, with FDayIndices mapping days to event indices, and
 * answers questions about today's turns by scanning back from the end. AddAndProcessEvent and
 * LoadEvents fill the vector. UpdateGameLog only records a request in FState; ProcessEvent takes
 * it later on the main thread and walks FCurrentLogIndex through the events, one UIProcessEvent
 * call a step. FEvent and the floating offers are plain pointers into that vector, so
 * TakeEventsLocked drops them together with it. The current day is read before TLock is taken,
 * which keeps the lobby's lock ahead of this one.
 */
#include "UnitsGameLogic/GameHistoryLog.h"

#include <atomic>
#include <utility>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/Global.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

std::atomic<std::uint32_t> gHistoryLockTimeout{5000};

}  // namespace

TGameHistoryLog::TLock::TLock(TGameHistoryLog& ALog) : FLog(ALog) {
  // A throw from the constructor means ~TLock does not run, so a lock that was not entered is not
  // released.
  if (!FLog.FLock.Enter(gHistoryLockTimeout.load())) throw ELobbyException("Can't lock TGameHistoryLog");
}

void TGameHistoryLog::SetLockTimeout(std::uint32_t ATimeoutMs) { gHistoryLockTimeout = ATimeoutMs; }

TGameHistoryLog::TGameHistoryLog() : FDayIndices(100) {}

TGameHistoryLog::~TGameHistoryLog() = default;

// Destroys the events at once, while the caller still holds the history lock.
void TGameHistoryLog::FreeEvents() { TakeEventsLocked().clear(); }

std::vector<std::unique_ptr<TBaseEvent>> TGameHistoryLog::TakeEventsLocked() {
  // Lets a TShownEventMark notice that its event is gone even if the history has been filled again
  // since.
  ++FGeneration;
  std::vector<std::unique_ptr<TBaseEvent>> taken = std::exchange(FEvents, {});
  FFloatingEvents.clear();
  FFloatingIndexses.clear();
  FCurrentFloatIndex = 0;
  // FCurrentLogIndex stays as it is here; the callers leave stsReset in FState, and ProcessEvent
  // sets the index anew when it takes that request.
  FEvent = nullptr;
  FLoadedCount = 0;
  return taken;
}

std::vector<std::unique_ptr<TBaseEvent>> TGameHistoryLog::TakeEvents() {
  TLock lock(*this);
  FState = TSyncThreadState::stsReset;
  FDayIndices.Clear();
  FFirstDay = 1;
  return TakeEventsLocked();
}

void TGameHistoryLog::AddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) {
  try {
    // Applied before the history lock is taken, so this work does not run under it. If it throws,
    // AEvent still owns the event and nothing has been appended.
    AEvent->BeginProcess();
    TLock lock(*this);
    FEvents.push_back(std::move(AEvent));
    FEvents.back()->AfterAppend(*this, static_cast<std::int32_t>(FEvents.size()) - 1);
  } catch (...) {
    if (AOnClose) AOnClose();
    throw;
  }
  // The lock's scope ended with the try block, so AOnClose runs after its release, here as well as
  // on the error path.
  if (AOnClose) AOnClose();
}

void TGameHistoryLog::Clear() {
  // UIProcessEvent uses FEvent without the lock; keeping Clear on the same thread stops it from
  // freeing events in parallel with a step.
  TV_ASSERT(TThread::IsMainThread(), "Вызывать только в основном потоке");
  TLock lock(*this);
  FState = TSyncThreadState::stsReset;
  FreeEvents();
  FFirstDay = 1;
  FDayIndices.Clear();
  FUseAutoPlay = false;
}

std::int32_t TGameHistoryLog::GetCount() {
  TLock lock(*this);
  return static_cast<std::int32_t>(FEvents.size());
}

std::int64_t TGameHistoryLog::LastEventId() {
  TLock lock(*this);
  // Events that are not TGameEvent carry no identifier here and are passed over.
  // TLobbyBase::UpdateEventId continues from the result: with 41 returned, the next generated
  // identifier is 42.
  for (auto event = FEvents.rbegin(); event != FEvents.rend(); ++event)
    if (const auto* game = dynamic_cast<const TGameEvent*>(event->get())) return game->Id();
  return 0;
}

std::uint64_t TGameHistoryLog::Generation() {
  TLock lock(*this);
  return FGeneration;
}

TShownEventMark::TShownEventMark()
    : FHistory(TGameEngine::Events()), FGeneration(FHistory ? FHistory->Generation() : 0) {}

bool TShownEventMark::StillHeld() const {
  // The order matters: FHistory is dereferenced only once it has proved to be the engine's present
  // history, since the one noted may no longer exist.
  return FHistory && TGameEngine::Lobby() && !TGameEngine::GameClosing() && TGameEngine::Events() == FHistory &&
         FHistory->Generation() == FGeneration;
}

TBaseEvent* TGameHistoryLog::GetEvent(std::int32_t Index) {
  if (TBaseEvent* event = EventAt(Index)) return event;
  throw EArgumentOutOfRangeException();
}

TBaseEvent* TGameHistoryLog::EventAt(std::int32_t Index) {
  TLock lock(*this);
  if (Index < 0 || static_cast<std::size_t>(Index) >= FEvents.size()) return nullptr;
  // The lock ends with this return, so the pointer is good only as long as the history keeps the
  // event.
  return FEvents[static_cast<std::size_t>(Index)].get();
}

// With FFirstDay 5 and entries 0, 12, 30, day 6 gives 12 and day 4 gives 0, while day 8 asks for
// entry 3, which the table does not hold.
std::int32_t TGameHistoryLog::FirstEventOfDayLocked(std::int32_t ANewStep) const {
  if (ANewStep < FFirstDay) return 0;
  return FDayIndices[ANewStep - FFirstDay];
}

std::int32_t TGameHistoryLog::GetFirstEventOfDay(std::int32_t ANewStep) {
  TLock lock(*this);
  return FirstEventOfDayLocked(ANewStep);
}

std::int32_t TGameHistoryLog::EventIndexOfDay(std::int32_t Index) {
  // On day 9, Index 0 means day 9, -1 means day 8, and 3 means day 3 itself.
  return GetFirstEventOfDay(Index <= 0 ? GameCurrentDay() + Index : Index);
}

const TFractionStartDayBase* TGameHistoryLog::LastStartTodayLocked(std::int32_t ADay, std::int32_t AFraction) const {
  // Without this, index 0 would come back for such a day and the whole history would be searched
  // as if it were today.
  if (ADay < FFirstDay) return nullptr;
  const auto first = static_cast<std::size_t>(FirstEventOfDayLocked(ADay));
  // The counter runs one ahead of the element read, so the unsigned value cannot wrap below zero.
  // There is no upper bound by day, which is why ADay must be the current one.
  for (std::size_t i = FEvents.size(); i > first; --i) {
    const auto* start = dynamic_cast<const TFractionStartDayBase*>(FEvents[i - 1].get());
    if (start && start->Fraction() && FractionIndexOf(start->Fraction()) == AFraction) return start;
  }
  return nullptr;
}

bool TGameHistoryLog::IsAlreadyPlay(std::int32_t AFraction) {
  const std::int32_t day = GameCurrentDay();
  TLock lock(*this);
  return LastStartTodayLocked(day, AFraction) != nullptr;
}

bool TGameHistoryLog::IsComputerTurnToday(std::int32_t AFraction) {
  const std::int32_t day = GameCurrentDay();
  TLock lock(*this);
  // If the fraction has started more than once today, the latest start decides.
  const TFractionStartDayBase* start = LastStartTodayLocked(day, AFraction);
  return start && start->ComputerPlays();
}

// One backward pass looks for both kinds of mark. If today holds start A, end A, start B, the
// result is tmEnd for A, tmStart for B and tmNone for the others; IsTurnOpen and IsTurnEnded are
// then both false.
TGameHistoryLog::TTurnMark TGameHistoryLog::LastTurnMark(std::int32_t AFraction) {
  const std::int32_t day = GameCurrentDay();
  TLock lock(*this);
  if (day < FFirstDay) return TTurnMark::tmNone;
  const auto first = static_cast<std::size_t>(FirstEventOfDayLocked(day));
  for (std::size_t i = FEvents.size(); i > first; --i) {
    const TBaseEvent* event = FEvents[i - 1].get();
    if (const auto* end = dynamic_cast<const TFractionEndRoundEventBase*>(event))
      if (end->EventCreator() && FractionIndexOf(end->EventCreator()) == AFraction) return TTurnMark::tmEnd;
    if (const auto* start = dynamic_cast<const TFractionStartDayBase*>(event))
      if (start->Fraction() && FractionIndexOf(start->Fraction()) == AFraction) return TTurnMark::tmStart;
  }
  return TTurnMark::tmNone;
}

bool TGameHistoryLog::IsTurnOpen(std::int32_t AFraction) { return LastTurnMark(AFraction) == TTurnMark::tmStart; }

bool TGameHistoryLog::IsTurnEnded(std::int32_t AFraction) { return LastTurnMark(AFraction) == TTurnMark::tmEnd; }

void TGameHistoryLog::NextDay(std::int32_t ANewStep) {
  std::int32_t previousDay;
  {
    TLock lock(*this);
    // A history that holds nothing yet starts with this day.
    if (FDayIndices.Count() == 0) FFirstDay = ANewStep;
    // The present size is the index the next appended event will get. Entries carry no day number,
    // so days must be added one after another.
    FDayIndices.Add(static_cast<std::int32_t>(FEvents.size()));
    previousDay = FirstEventOfDayLocked(ANewStep - 1);
  }
  // With days 1, 2 and 3 starting at 0, 14 and 31, day 3 drops the lines before 14. On day 2 the
  // previous day starts at 0, so there is nothing older to drop.
  if (previousDay != 0) TGlobal::RemoveOldGameHistoryLogAsync(previousDay);
}

std::int32_t TGameHistoryLog::FirstDay() {
  TLock lock(*this);
  return FFirstDay;
}

void TGameHistoryLog::SaveEvents(TGameStream& AStream, std::int32_t AFirstStep) {
  TLock lock(*this);
  // Gathered first because the count is written ahead of the events. Numbering then follows this
  // list, so the block names have no gaps where other kinds of event were left out.
  std::vector<TBaseEvent*> saved;
  for (std::size_t i = static_cast<std::size_t>(FirstEventOfDayLocked(AFirstStep)); i < FEvents.size(); ++i)
    if (dynamic_cast<TGameEvent*>(FEvents[i].get())) saved.push_back(FEvents[i].get());
  {
    TStreamBlock block(AStream, "Scenario");
    AStream.WriteValue("GameEventsCount", static_cast<std::int64_t>(saved.size()));
  }
  const TEventFactory& factory = GetEventFactory();
  for (std::size_t n = 0; n < saved.size(); ++n) {
    TStreamBlock block(AStream, "GameEvent-" + IntToStr(static_cast<std::int64_t>(n)));
    factory.WriteEvent(AStream, *saved[n]);
  }
}

void TGameHistoryLog::LoadEvents(TGameStream& AStream) {
  // Read before the history lock: the lobby's lock comes first.
  const bool gameRuns = TGameEngine::Game() != nullptr;
  const std::int32_t day = GameCurrentDay();
  TLock lock(*this);
  // Set before anything can fail, so a failed load also makes the screen's log be rebuilt, from an
  // empty history.
  FState = TSyncThreadState::stsReset;
  FreeEvents();
  FDayIndices.Clear();
  FFirstDay = 1;
  // An autoplay of the events just freed ends here, as the rebuild asked for would end it.
  FUseAutoPlay = false;
  try {
    std::int64_t count = 0;
    {
      TStreamBlock block(AStream, "Scenario");
      count = AStream.ReadInt64("GameEventsCount");
    }
    const TEventFactory& factory = GetEventFactory();
    for (std::int64_t n = 0; n < count; ++n) {
      const std::string name = "GameEvent-" + IntToStr(n);
      // A count beyond the saved blocks ends the list.
      if (n > 0 && !AStream.HasBlock(name)) break;
      std::unique_ptr<TBaseEvent> event;
      {
        TStreamBlock block(AStream, name);
        event = factory.ReadEvent(AStream);
      }
      const bool newDay = dynamic_cast<TNewDayStarted*>(event.get()) != nullptr;
      // An unknown class leaves a hole the turn order would read wrongly: refused like a
      // history that does not start with a day.
      if (!event || (n == 0 && !newDay)) RaiseGameDataError("[Other].Exception_7");
      // A save may begin on a later day. If the first event is of day 6, the check below expects 6
      // + 0, and the next day event must be of day 7.
      if (n == 0) FFirstDay = event->EventStep();
      // The day index counts days one after another: a day out of turn is refused.
      if (newDay && event->EventStep() != std::int64_t{FFirstDay} + FDayIndices.Count())
        RaiseGameDataError("[Other].Exception_7");
      if (newDay) FDayIndices.Add(static_cast<std::int32_t>(FEvents.size()));
      // Loaded events are not applied again: BeginProcess is not called, as the game's state was
      // loaded on its own before this.
      FEvents.push_back(std::move(event));
      FEvents.back()->AfterAppend(*this, static_cast<std::int32_t>(FEvents.size()) - 1);
    }
    // The days end where the game stands; a game past day 0 needs the day it stands on.
    if (gameRuns && std::int64_t{FFirstDay} + FDayIndices.Count() - 1 != day)
      RaiseGameDataError("[Other].Exception_7");
    FLoadedCount = static_cast<std::int32_t>(FEvents.size());
  } catch (...) {
    FreeEvents();
    FDayIndices.Clear();
    FFirstDay = 1;
    throw;
  }
}

// Only records the request. Until ProcessEvent takes it FUseAutoPlay stays unchanged, so a second
// autoplay asked for before then is not refused for the first one's sake but overwrites its day
// and starting index.
void TGameHistoryLog::UpdateGameLog(bool AUseAutoPlay, bool AUpdateLog, bool ASkipLoaded) {
  // Read before the history lock: the lobby's lock comes first.
  const std::int32_t day = AUseAutoPlay ? GameCurrentDay() : 0;
  std::string refused;
  {
    TLock lock(*this);
    // A rebuild not yet taken (a game begun or loaded) restarts the replay anyway: an autoplay
    // asked for meanwhile goes with it rather than replacing it, which left the log unbuilt.
    const bool rebuildPending =
        FState == TSyncThreadState::stsReset || FState == TSyncThreadState::stsResetWithAutoPlay;
    if (AUpdateLog && !AUseAutoPlay) {
      FState = TSyncThreadState::stsReset;
    } else if (!AUpdateLog && FUseAutoPlay) {
      refused = GameText("[GameLog].AutoPlayRunning") + "\r" + FLastAutoPlay.GetLockInfo();
    } else {
      FState = AUpdateLog || rebuildPending ? TSyncThreadState::stsResetWithAutoPlay : TSyncThreadState::stsAutoPlay;
      FRequestDay = day;
      // With 40 loaded events skipped, indices 0 to 39 show no pop-ups and 40 is the first that
      // may.
      FRequestFrom = ASkipLoaded ? FLoadedCount : 0;
      FLastAutoPlay.InitOnCurrentStack("");
    }
  }
  // Thrown after the lock's scope; the text was put together inside it because FLastAutoPlay is
  // shared.
  if (!refused.empty()) throw Exception(refused);
}

bool TGameHistoryLog::ContinueAutoPlay() {
  const std::int32_t day = GameCurrentDay();
  TLock lock(*this);
  if (!FUseAutoPlay) return false;
  // UIProcessEvent ends the autoplay at a start whose day equals this one. Left at day 3, it would
  // run past the viewer's start of day 4.
  FAutoPlayDay = day;
  return true;
}

bool TGameHistoryLog::UseAutoPlay() {
  TLock lock(*this);
  return FUseAutoPlay;
}

void TGameHistoryLog::SetUseAutoPlay(bool Value) {
  TLock lock(*this);
  FUseAutoPlay = Value;
}

TSyncThreadState TGameHistoryLog::State() {
  TLock lock(*this);
  return FState;
}

void TGameHistoryLog::ProcessEvent() {
  TV_ASSERT(TThread::IsMainThread(), "Вызывать только в основном потоке");
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameData* game = TGameEngine::Game();
  TSyncThreadState taken;
  {
    TLock lock(*this);
    if (!lobby) {
      // Without a lobby the request is dropped, whereas during loading it stays in FState for a
      // later pass.
      FState = TSyncThreadState::stsDefault;
      return;
    }
    // While a game is being begun the history is being replaced: the request waits.
    if (!game || TGameEngine::GameLoading()) return;
    taken = FState;
    // An autoplay waits while offers are held back.
    if (taken == TSyncThreadState::stsAutoPlay && !FFloatingEvents.empty())
      taken = TSyncThreadState::stsDefault;
    else
      FState = TSyncThreadState::stsDefault;
  }
  if (taken != TSyncThreadState::stsDefault) {
    const std::int32_t day = GameCurrentDay();
    const std::int32_t previousDay = GetFirstEventOffset(day);
    if (taken != TSyncThreadState::stsAutoPlay) TGlobal::ClearGameHistoryLog();
    {
      TLock lock(*this);
      FUseAutoPlay = taken != TSyncThreadState::stsReset;
      // Marks how far the log is filled already. If it stood at 50 and yesterday starts at 20,
      // events 20 to 49 are replayed for pop-ups but not logged twice; -1 lets every event in.
      FLastLogIndex = taken == TSyncThreadState::stsAutoPlay ? FCurrentLogIndex : -1;
      FCurrentLogIndex = previousDay;
      if (taken != TSyncThreadState::stsReset) {
        // After day 1 the replay stays silent until it meets the viewer's own start of turn,
        // normally yesterday's, and pops up events from there.
        FSkipMessage = day != 1;
        FAutoPlayDay = FRequestDay;
        FAutoPlayFrom = FRequestFrom;
      }
    }
    FPlayerFractionIndex = lobby->GetActivePlayerFraction();
  }
  // A window a step shows may let the game be stopped: no further step then.
  while (!TGameEngine::GameClosing()) {
    {
      // Locked anew for each step, so events appended by the event thread meanwhile are picked up
      // in the same pass, and the step itself runs unlocked.
      TLock lock(*this);
      if (static_cast<std::size_t>(FCurrentLogIndex) >= FEvents.size()) break;
      FEvent = FEvents[static_cast<std::size_t>(FCurrentLogIndex)].get();
    }
    UIProcessEvent();
  }
  TLock lock(*this);
  // -2 is the value GetActivePlayerIsJudge tests for. Its autoplay lasts for this pass instead of
  // waiting for the viewer's start of turn.
  if (FPlayerFractionIndex == -2) FUseAutoPlay = false;
  FLastLogIndex = -1;
  FShowNotifications = false;
}

// One step. While offers are held, an end of turn is handled again and again without moving
// FCurrentLogIndex: with two offers, two calls bring those out and the third handles the end
// itself.
void TGameHistoryLog::UIProcessEvent() {
  const bool useAutoPlay = UseAutoPlay();
  // Offers held back during a fraction's turn come out at its end, one a loop turn.
  if (dynamic_cast<const TFractionEndRoundEventBase*>(FEvent) && !FFloatingEvents.empty()) {
    if (static_cast<std::size_t>(FCurrentFloatIndex) < FFloatingEvents.size()) {
      T2PFloatEvent* offer = FFloatingEvents[static_cast<std::size_t>(FCurrentFloatIndex)];
      const std::int32_t index = FFloatingIndexses[static_cast<std::size_t>(FCurrentFloatIndex)];
      if (!useAutoPlay || FLastLogIndex < FCurrentLogIndex) UITryAddToLog(offer, index);
      // Moved on before the pop-up: if the game is stopped under it, the emptied history sets this
      // index to 0, and a later increment would spoil that.
      ++FCurrentFloatIndex;
      if (useAutoPlay && !FSkipMessage && index >= FAutoPlayFrom &&
          FractionIndexOf(offer->EventCreator()) != FPlayerFractionIndex)
        DoAutoPlay(offer);
      return;
    }
    TLock lock(*this);
    FFloatingEvents.clear();
    FFloatingIndexses.clear();
    FCurrentFloatIndex = 0;
  }
  if (auto* offer = dynamic_cast<T2PFloatEvent*>(FEvent);
      offer && FractionIndexOf(offer->EventCreator()) != FPlayerFractionIndex) {
    TLock lock(*this);
    FFloatingEvents.push_back(offer);
    // The offer's own place is kept, so its log line and the FAutoPlayFrom test use that index and
    // not the one of the turn's end.
    FFloatingIndexses.push_back(FCurrentLogIndex);
    ++FCurrentLogIndex;
    return;
  }
  const auto* start = dynamic_cast<const TFractionStartDayBase*>(FEvent);
  const bool isCurrentPlayerDayBegin = start && FractionIndexOf(start->Fraction()) == FPlayerFractionIndex;
  if (useAutoPlay && FSkipMessage) FSkipMessage = !isCurrentPlayerDayBegin;
  const std::int32_t index = FCurrentLogIndex;
  if (!useAutoPlay || index >= FLastLogIndex) UITryAddToLog(FEvent, index);
  ++FCurrentLogIndex;
  if (!useAutoPlay || FSkipMessage) return;
  if (const auto* made = dynamic_cast<const TOnePlayerEvent*>(FEvent);
      made && made->EventCreator() && FractionIndexOf(made->EventCreator()) == FPlayerFractionIndex)
    return;
  // The viewer's own turn is not auto-played. The turn is the one the replay was asked for: a
  // step that comes only once the day has moved on (the turn ended before the step) would
  // otherwise pop up the computers' turns while nobody may answer them.
  const bool lastOne = isCurrentPlayerDayBegin && FEvent->EventStep() == FAutoPlayDay;
  if (index >= FAutoPlayFrom) DoAutoPlay(FEvent);
  // The decision was made before the pop-up, as FEvent may be gone once its window closes.
  // Switching off afterwards lets the viewer's start itself still be shown.
  if (lastOne) SetUseAutoPlay(false);
}

void TGameHistoryLog::UITryAddToLog(TBaseEvent* AEvent, std::int32_t AIndex) {
  if (AEvent->NeedAddToLog()) TGlobal::AddToGameHistoryLog(AEvent->GetLogMessage(), AIndex);
}

void TGameHistoryLog::DoAutoPlay(TBaseEvent* AEvent) {
  // With FShowNotifications set, only events that ask for a notification pop up; ProcessEvent
  // clears the flag at the end of a full pass.
  if (!FShowNotifications || AEvent->NeedShowNotfication()) AEvent->AutoPlay();
}
