#pragma once
// The state of one run of tessvar-sim's play, shared by the game's lobby (local, host or client)
// and the main thread; tools/sim only.

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Threads.h"
#include "tools/sim/GamePlay.h"
#include "tools/sim/SimOptions.h"

namespace GamePlay {
using TSimClock = std::chrono::steady_clock;
}  // namespace GamePlay

// What the lobby's task thread records at the ends of days and the main thread reads. The task
// thread decides only from the game and the options, never from a clock.
class TSimGame::TRun {
public:
  explicit TRun(const TSimOptions& AOptions) : FOptions(AOptions) {}
  ~TRun() { TThread::RemoveQueuedEvents(this); }
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // Task thread, once the game has begun; ALastDay is the last day already played.
  void Begun(std::int32_t ALastDay) {
    std::lock_guard lock(FLock);
    FLastDay = ALastDay;
    FFirstDay = ALastDay + 1;
    FDayStart = GamePlay::TSimClock::now();
    FEventsAtStart = TGameEngine::Events()->GetCount();
    FBegun = true;
  }

  // Task thread, at the end of the round of day ADay (every event of it applied), before the
  // next day: its line, the save asked for, and the stop. False to stop here.
  bool DayEnded(TLobbyBase& ALobby, std::int32_t ADay) {
    TGameHistoryLog& history = *TGameEngine::Events();
    const std::int32_t count = history.GetCount();
    // A network game counts the day's game events in the history, which every machine holds
    // alike however late it joined or rejoined; log lines (one's own end of turn, the
    // computer's notes) are each machine's own.
    const bool network = !ALobby.IsLocalGame();
    const std::int32_t dayStart = !network || ADay < history.FirstDay() ? -1 : history.GetFirstEventOfDay(ADay);
    std::int32_t first = dayStart;
    if (first < 0) {
      std::lock_guard lock(FLock);
      first = FEventsAtStart;
    }
    std::int32_t events = count - first;
    if (network) {
      events = 0;
      for (std::int32_t i = first; i < count; ++i)
        if (dynamic_cast<TGameEvent*>(history.GetEvent(i))) ++events;
    }
    {
      std::lock_guard lock(FLock);
      if (ADay > FLastDay) {
        const auto now = GamePlay::TSimClock::now();
        FDays.push_back({ADay, std::chrono::duration<double, std::milli>(now - FDayStart).count(), events});
        FLastDay = ADay;
        FDayStart = now;
        FEventsAtStart = count;
      }
    }
    if (FOptions.SaveAt != 0 && ADay == FOptions.SaveAt) {
      const std::string name = fmt::format("{}-day{}.qors", FScenario, ADay);
      ALobby.DoSave("\\:userData\\saves\\" + name);
      std::lock_guard lock(FLock);
      FSaved.push_back(TFU::UserGameDirectory() + "saves/" + name);
    }
    if (ADay < FStopDay.load()) {
      // The next day's time counts from here, after the save.
      std::lock_guard lock(FLock);
      FDayStart = GamePlay::TSimClock::now();
      return true;
    }
    Stop();
    return false;
  }

  // Task thread: the game ended as the new day began.
  void GameEnded() { Stop(); }
  // Any thread: the run ends here (a joined game whose host left, a player who left).
  void Finish(std::string AEndText) {
    {
      std::lock_guard lock(FLock);
      FEndText = std::move(AEndText);
    }
    Stop();
  }
  // Any thread: a line for the reader, printed in the order told.
  void Note(std::string ALine) {
    std::lock_guard lock(FLock);
    FNotes.push_back(std::move(ALine));
  }

  void TakeNews(std::vector<TSimDay>& ADays, std::vector<std::string>& ASaved, std::vector<std::string>& ANotes) {
    std::lock_guard lock(FLock);
    ADays.insert(ADays.end(), FDays.begin(), FDays.end());
    FDays.clear();
    ASaved.insert(ASaved.end(), FSaved.begin(), FSaved.end());
    FSaved.clear();
    ANotes.insert(ANotes.end(), FNotes.begin(), FNotes.end());
    FNotes.clear();
  }
  // How the run ended when Finish said it; empty otherwise.
  std::string EndText() const {
    std::lock_guard lock(FLock);
    return FEndText;
  }
  std::string Where() {
    std::lock_guard lock(FLock);
    return fmt::format("in day {} (the last day ended: {})", FLastDay + 1, FLastDay);
  }
  std::int32_t FirstDay() const {
    std::lock_guard lock(FLock);
    return FFirstDay;
  }
  std::int32_t LastDay() const {
    std::lock_guard lock(FLock);
    return FLastDay;
  }
  bool BegunOnce() const {
    std::lock_guard lock(FLock);
    return FBegun;
  }

  const TSimOptions FOptions;
  std::string FScenario;          // names the saves
  TLobbyBase* FLobby = nullptr;   // owned by the engine holder
  std::atomic<std::int32_t> FStopDay{0};
  std::atomic<bool> FStopped{false};
  std::atomic<bool> FClosed{false};  // the lobby closed
  std::atomic<bool> FLeft{false};    // this machine's player left the network game
  // Main thread: whether Play may begin the game now (null: at once); a network host waits
  // for its players, a client for its host.
  std::function<bool()> FMayBegin;
  // Main thread, at each round of Play's loop (null: nothing).
  std::function<void()> FPump;

private:
  // The run stops; the main thread, waiting for calls, hears it at once.
  void Stop() {
    FStopped = true;
    TThread::Queue(this, [] {});
  }

  mutable std::mutex FLock;  // the fields below
  bool FBegun = false;
  std::int32_t FFirstDay = 1;
  std::int32_t FLastDay = 0;
  GamePlay::TSimClock::time_point FDayStart;
  std::int32_t FEventsAtStart = 0;
  std::vector<TSimDay> FDays;
  std::vector<std::string> FSaved;
  std::vector<std::string> FNotes;
  std::string FEndText;
};

