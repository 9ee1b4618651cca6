#pragma once
// The history of the running game: every applied event in order of application, grouped by
// day. Events are applied here (on the lobby's event thread), the history is written into a
// save and read back, it tells which fraction has played today, and it replays itself into
// the screen's game log and into pop-ups (autoplay) for the viewing player.
//
// Its own lock (5000 ms) guards the events, the day index and the replay fields; it is taken
// after the lobby's lock, never before, and nothing is called out while it is held. The
// replay runs on the main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/DebugUtils.h"
#include "core/Containers.h"
#include "core/Threads.h"

class TBaseEvent;
class TGameStream;
class T2PFloatEvent;
class TFractionStartDayBase;

// A pending replay request.
enum class TSyncThreadState : std::uint8_t {
  stsDefault,            // none
  stsReset,              // rebuild the log
  stsResetWithAutoPlay,  // rebuild the log and autoplay
  stsAutoPlay            // autoplay again, keeping the log
};

class TGameHistoryLog {
public:
  using TThreadMethod = std::function<void()>;

  TGameHistoryLog();
  ~TGameHistoryLog();
  TGameHistoryLog(const TGameHistoryLog&) = delete;
  TGameHistoryLog& operator=(const TGameHistoryLog&) = delete;

  // Event thread: applies AEvent (BeginProcess) and appends it, after which the history owns
  // it and tells it its index (AfterAppend, as loading does). AOnClose runs in every case,
  // also when applying raised; a failed event is not kept.
  void AddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose);
  // Main thread: frees every event, asks for a log rebuild, starts again at day 1.
  void Clear();
  // Empties the history as freeing its events does, handing them to the caller instead: the
  // screens may still show some of them (a rejoin replaces the history under their windows).
  std::vector<std::unique_ptr<TBaseEvent>> TakeEvents();
  std::int32_t GetCount();
  std::int32_t Count() { return GetCount(); }
  // The identifier of the last game event kept; 0 without one.
  std::int64_t LastEventId();
  // Changes whenever the history frees its events (a game stopped, cleared or loaded).
  std::uint64_t Generation();
  // "Argument out of range" for a bad index.
  TBaseEvent* GetEvent(std::int32_t Index);
  // The event at Index, or null where the history holds none: for a screen's row read before a
  // rejoin took the events away on the connection thread, the check and the read in one lock.
  TBaseEvent* EventAt(std::int32_t Index);
  // The first history index of day ANewStep; 0 before the first day; "Argument out of range"
  // for a day not reached.
  std::int32_t GetFirstEventOfDay(std::int32_t ANewStep);
  // The first event of the day before ANewStep.
  std::int32_t GetFirstEventOffset(std::int32_t ANewStep) { return GetFirstEventOfDay(ANewStep - 1); }
  // The first history index of a day counted back from today (Index <= 0: 0 today, -1
  // yesterday), or of the absolute day Index.
  std::int32_t EventIndexOfDay(std::int32_t Index);
  // Whether fraction AFraction has started a turn today.
  bool IsAlreadyPlay(std::int32_t AFraction);
  // Whether AFraction's last start of a turn today gave the turn to the computer.
  bool IsComputerTurnToday(std::int32_t AFraction);
  // Whether AFraction's turn is open: it started today and has not ended. Between a turn's end
  // and the next start the fraction is still the current one, its turn over.
  bool IsTurnOpen(std::int32_t AFraction);
  // Whether AFraction's turn today has ended: its last start or end today is an end. Unlike
  // "not open", false before its start of today is kept.
  bool IsTurnEnded(std::int32_t AFraction);
  // The new day ANewStep begins with the event about to be appended; the screen drops the
  // log lines before the previous day.
  void NextDay(std::int32_t ANewStep);
  std::int32_t FirstDay();

  // Block "Scenario" key "GameEventsCount", then "GameEvent-0".. with the game events from
  // the first event of day AFirstStep on (the whole history for a day before the first).
  void SaveEvents(TGameStream& AStream, std::int32_t AFirstStep);
  // Replaces the history by the one in AStream, whose first event must start a day
  // ("[Other].Exception_7" otherwise, and for an event of an unknown class); on an error the
  // history is left empty. Asks for a log rebuild.
  void LoadEvents(TGameStream& AStream);

  // Records a replay request: a rebuild (AUpdateLog), with autoplay (both), or an autoplay
  // alone, refused with "[GameLog].AutoPlayRunning" while autoplay runs; an autoplay alone
  // takes a rebuild still pending along. An autoplay ends at the viewer's start of the day it
  // was asked on. With ASkipLoaded (the first turn after a game was begun or loaded) the events
  // the history was loaded with show no pop-ups: they were seen before the game was saved.
  void UpdateGameLog(bool AUseAutoPlay, bool AUpdateLog, bool ASkipLoaded = false);
  // Main thread, at the start of the viewer's turn: an autoplay still running from an earlier
  // turn goes on up to this turn's start. False when none runs.
  bool ContinueAutoPlay();
  // Main thread: one replay pass (the world screen's event timer).
  void ProcessEvent();

  bool UseAutoPlay();
  void SetUseAutoPlay(bool Value);
  bool ShowNotifications() const { return FShowNotifications; }
  void SetShowNotifications(bool Value) { FShowNotifications = Value; }
  // The event the replay is handling.
  TBaseEvent* Event() const { return FEvent; }
  TSyncThreadState State();

  // How long the lock waits (5000 ms); tests shorten it.
  static void SetLockTimeout(std::uint32_t ATimeoutMs);

private:
  // The history lock for one scope; ELobbyException "Can't lock TGameHistoryLog" on time-out.
  class TLock {
  public:
    explicit TLock(TGameHistoryLog& ALog);
    ~TLock() { FLog.FLock.Exit(); }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

  private:
    TGameHistoryLog& FLog;
  };

  void FreeEvents();
  // Under the lock: the events out of the history, which starts again empty.
  std::vector<std::unique_ptr<TBaseEvent>> TakeEventsLocked();
  std::int32_t FirstEventOfDayLocked(std::int32_t ANewStep) const;
  // AFraction's last start of a turn on day ADay, the current one; null without one.
  const TFractionStartDayBase* LastStartTodayLocked(std::int32_t ADay, std::int32_t AFraction) const;
  // Which of AFraction's start and end of a turn came last today, if either.
  enum class TTurnMark : std::uint8_t { tmNone, tmStart, tmEnd };
  TTurnMark LastTurnMark(std::int32_t AFraction);
  // Handles FEvent for the viewer.
  void UIProcessEvent();
  void UITryAddToLog(TBaseEvent* AEvent, std::int32_t AIndex);
  void DoAutoPlay(TBaseEvent* AEvent);

  std::vector<std::unique_ptr<TBaseEvent>> FEvents;
  TListRecord<std::int32_t> FDayIndices;  // entry d - FFirstDay: first index of day d
  std::int32_t FFirstDay = 1;
  TLockStackInfo FLastAutoPlay;
  bool FUseAutoPlay = false;
  std::int32_t FCurrentLogIndex = 0;
  std::int32_t FCurrentFloatIndex = 0;
  bool FSkipMessage = false;
  std::int32_t FLastLogIndex = -1;
  std::int32_t FPlayerFractionIndex = -1;
  std::int32_t FRequestDay = 0;   // the day the pending autoplay was asked on
  std::int32_t FAutoPlayDay = 0;  // the day of the viewer's start at which the running one ends
  std::int32_t FLoadedCount = 0;   // events LoadEvents read, the first ones of the history
  std::int32_t FRequestFrom = 0;   // the pending autoplay pops up events from this index on
  std::int32_t FAutoPlayFrom = 0;  // the running one's
  std::vector<T2PFloatEvent*> FFloatingEvents;  // held-back offers, kept in FEvents
  std::vector<std::int32_t> FFloatingIndexses;
  TBaseEvent* FEvent = nullptr;
  TSyncThreadState FState = TSyncThreadState::stsDefault;
  bool FShowNotifications = false;
  TMonitor FLock;
  std::uint64_t FGeneration = 0;
};

// Taken before a window shows one of the running game's events: whether, once the window has
// closed, the game still runs and its history still holds the event. A window's nested loop lets
// the game be stopped (the main window closed), which frees every event of the history.
class TShownEventMark {
public:
  TShownEventMark();
  bool StillHeld() const;

private:
  TGameHistoryLog* FHistory;
  std::uint64_t FGeneration;
};
