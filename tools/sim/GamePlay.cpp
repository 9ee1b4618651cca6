#include "tools/sim/GamePlay.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "core/GameStream.h"
#include "core/Hashes.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "program/Program.h"
#include "services/Global.h"
#include "tools/sim/SimFiles.h"
#include "tools/sim/SimOptions.h"

namespace GamePlay {

namespace fs = std::filesystem;
using TSimClock = std::chrono::steady_clock;

constexpr int kExitSaveMismatch = 2;
// Where the save of the digest and the history's dump are written, then removed.
constexpr const char* kDigestSave = "\\:userData\\saves\\tessvar-sim-digest.qors";
constexpr const char* kHistoryScratch = "\\:userData\\tessvar-sim-history.ini";
// Where a save given with --load is mounted.
constexpr const char* kLoadFolder = "\\:simload\\";

// ---------------------------------------------------------------------------------------------
// STAND-IN FOR THE COMPUTER PLAYERS. Until the AI's own start of day is installed by the local
// lobby, a computer fraction ends its turn as soon as it starts, the way the AI ends its turn:
// a task on the lobby's task thread queues the fraction's end of turn, without the autosave and
// the log line of a player's end of turn. Installed only while no other class is installed for
// the start of a turn, so the AI's replaces it without a change here; delete this block once
// the AI has landed.
class TSimStartDay : public TFractionStartDayBase {
  TV_EVENT_CLASS(TSimStartDay, TFractionStartDayBase)

public:
  void DoProcess() override {
    TFractionStartDayBase::DoProcess();
    TLobbyBase& lobby = RunningLobby();
    TFractionData* fraction = Fraction();
    if (!fraction || lobby.IsActivePlayerFraction(fraction->FractionIndex())) return;
    lobby.QueueTask([&lobby, fraction] {
      auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
      end->SetEventCreator(fraction);
      lobby.AddAndProcessEvent(std::move(end), false);
    });
  }
};

void InstallComputerTurnStandIn() {
  TEventFactory& factory = GetEventFactory();
  if (factory.InstalledClass(TFractionStartDayBase::ClassType()) == &TFractionStartDayBase::ClassType())
    factory.OverrideEvent<TFractionStartDayBase, TSimStartDay>();
}
// END OF THE STAND-IN.
// ---------------------------------------------------------------------------------------------

// The game's text for the way it ended.
std::string GameEndText(const TGameEndResult& AEnd, std::int32_t ADay) {
  const char* reason = AEnd.TypeEnd == TGameEndReason::gerStep        ? "the day limit"
                       : AEnd.TypeEnd == TGameEndReason::gerEventFlag ? "an event flag"
                                                                      : "the zones held";
  std::string whose;
  if (AEnd.FractionIndex >= 0 && AEnd.FractionIndex < TGameEngine::RunningGame().GetFractionsCount())
    whose = " for " + TGameEngine::RunningGame().GetFractionData(AEnd.FractionIndex)->Identificator();
  return fmt::format("the game ended on day {}: {}{} by {}", ADay,
                     AEnd.Status == TGameEndStatus::gesVictory ? "victory" : "defeat", whose, reason);
}

// The day the save mounted as ":active:" stands on, read as the game state reads it.
std::int32_t SavedDay() {
  TIniReader reader(":active:\\main.ini");
  const TStreamBlock block(reader, "Scenario");
  return reader.ReadInt("Step", 1);
}

// Runs the main thread's queued calls; an error one raises goes on.
void PumpSimCalls() {
  while (TThread::CheckSynchronize(0)) {
  }
}

// The watchdog gave up; the lobby's threads may hold each other, so nothing may be released.
TV_DECLARE_EXCEPTION(ESimHung, ESimFailed);

}  // namespace GamePlay

using namespace GamePlay;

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
    FDayStart = TSimClock::now();
    FEventsAtStart = TGameEngine::Events()->GetCount();
    FBegun = true;
  }

  // Task thread, at the end of the round of day ADay (every event of it applied), before the
  // next day: its line, the save asked for, and the stop. False to stop here.
  bool DayEnded(TLobbyBase& ALobby, std::int32_t ADay) {
    const std::int32_t count = TGameEngine::Events()->GetCount();
    {
      std::lock_guard lock(FLock);
      if (ADay > FLastDay) {
        const auto now = TSimClock::now();
        FDays.push_back(
            {ADay, std::chrono::duration<double, std::milli>(now - FDayStart).count(), count - FEventsAtStart});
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
      FDayStart = TSimClock::now();
      return true;
    }
    Stop();
    return false;
  }

  // Task thread: the game ended as the new day began.
  void GameEnded() { Stop(); }

  void TakeNews(std::vector<TSimDay>& ADays, std::vector<std::string>& ASaved) {
    std::lock_guard lock(FLock);
    ADays.insert(ADays.end(), FDays.begin(), FDays.end());
    FDays.clear();
    ASaved.insert(ASaved.end(), FSaved.begin(), FSaved.end());
    FSaved.clear();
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
  TSimClock::time_point FDayStart;
  std::int32_t FEventsAtStart = 0;
  std::vector<TSimDay> FDays;
  std::vector<std::string> FSaved;
};

namespace GamePlay {

// A local lobby of one slot without fraction, so that the computer plays every fraction; it
// counts the days where the round has ended and stops the turn cycle at the day asked for.
class TSimLobby final : public TLocalGameLobby {
public:
  explicit TSimLobby(TSimGame::TRun& ARun) : TLocalGameLobby(1), FRun(ARun) {}
  ~TSimLobby() override {
    Close();
    StopWorkers();
  }

  void AfterGameBegin() override {
    TLocalGameLobby::AfterGameBegin();
    if (IsNewGame()) {
      FRun.Begun(0);
      return;
    }
    std::int32_t day = 0;
    bool roundOver = false;
    bool started = false;  // a fraction has started its turn today
    TFractionData* current = nullptr;
    {
      TLobbyReadLock lock(*this);
      TGameData& game = TGameEngine::RunningGame();
      day = game.CurrentStep();
      if (game.CurrentFraction() >= 0) current = game.GetFractionData(game.CurrentFraction());
      TGameHistoryLog& history = *TGameEngine::Events();
      for (std::int32_t i = history.EventIndexOfDay(0); i < history.GetCount(); ++i) {
        roundOver = roundOver || dynamic_cast<TEndRoundEventBase*>(history.GetEvent(i)) != nullptr;
        started = started || dynamic_cast<TFractionStartDayBase*>(history.GetEvent(i)) != nullptr;
      }
    }
    // A save of the end of a day goes on with the next day. Any other goes on with the end of
    // the current turn, ended as the computer ends it, or, before anyone played today, with the
    // end of turn without creator that opens the day's turns.
    FRun.Begun(roundOver ? day : day - 1);
    if (roundOver) {
      QueueTask([this] { HostNewDayProcess(); });
      return;
    }
    TFractionData* ending = started ? current : nullptr;
    QueueTask([this, ending] {
      auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
      end->SetEventCreator(ending);
      AddAndProcessEvent(std::move(end), false);
    });
  }

  void HostNewDayProcess() override {
    // The round's last events are applied before its day is counted; a round whose event
    // failed never ended.
    WaitEventsQueueIsEmpty();
    if (EventQueue().Failed()) return;
    std::int32_t day = 0;
    {
      TLobbyReadLock lock(*this);
      day = TGameEngine::RunningGame().CurrentStep();
    }
    if (!FRun.DayEnded(*this, day)) return;
    TLocalGameLobby::HostNewDayProcess();
    if (GameEnd()) FRun.GameEnded();
  }

private:
  TSimGame::TRun& FRun;
};

TSimLobby& PrepareNewGame(TSimGame::TRun& ARun) {
  const TSimOptions& options = ARun.FOptions;
  TGameEngine::SetCampaign(options.Campaign, options.Scenario);
  if (!TGameEngine::ScenarioSettings()) throw ESimRefused("the scenario cannot be chosen");
  ARun.FScenario = options.Scenario;
  auto* lobby = new TSimLobby(ARun);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->SetCampaign(options.Campaign, options.Scenario);
  lobby->BeginLobbyInit(nullptr);
  if (!options.Difficulty.empty()) lobby->SetDifficulty(ConvertDifficulty(options.Difficulty, TDifficulty::difSkilled));
  lobby->SetEnableStoryEvents(!options.NoStory);
  lobby->SetEnableRandomEvents(!options.NoRandom);
  lobby->SetRandomSeed(options.Seed);
  return *lobby;
}

// The save is prepared as the saves list does it, from its header; every slot loses its
// fraction, so the computer plays them all.
TSimLobby& PrepareLoadedGame(TSimGame::TRun& ARun) {
  const TSimOptions& options = ARun.FOptions;
  const fs::path save(options.Load);
  FM->ConnectDirectoryAs(save.parent_path().string() + "/", kLoadFolder);
  TGameEngine::GenerateCurrentSave(kLoadFolder + save.filename().string(), "");
  TGameSaveData header;
  header.Load(":active:\\main.ini");
  const std::int32_t day = SavedDay();
  // The save's own day may still be played to its end.
  if (options.Days < day)
    throw ESimSaveMismatch(fmt::format("the save stands on day {}: --days must not be below it", day));
  if (options.SaveAt != 0 && options.SaveAt < day)
    throw ESimSaveMismatch(fmt::format("the save stands on day {}: --save-at must not be below it", day));
  TGameEngine::SetCampaign(header.CampaningName, header.ScenarioName);
  if (!TGameEngine::ScenarioSettings()) throw ESimRefused("the save's scenario cannot be chosen");
  ARun.FScenario = header.ScenarioName;
  auto* lobby = new TSimLobby(ARun);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->BeginLobbyInit(&header);
  for (std::int32_t i = 0; i < lobby->PlayersCount(); ++i) lobby->SetPlayerFraction(i, -1);
  return *lobby;
}

}  // namespace GamePlay

TSimGame::TSimGame(const TSimOptions& AOptions) : FRun(std::make_unique<TRun>(AOptions)) {
  try {
    TSimLobby& lobby = AOptions.Load.empty() ? PrepareNewGame(*FRun) : PrepareLoadedGame(*FRun);
    InstallComputerTurnStandIn();
    lobby.SetOnClosingLobby([run = FRun.get()](TLobbyBase*) { run->FClosed = true; });
    FRun->FLobby = &lobby;
  } catch (const ESimSaveMismatch&) {
    throw;
  } catch (const ESimRefused&) {
    throw;
  } catch (...) {
    const TExceptionInfo info = DescribeException(std::current_exception());
    throw ESimRefused(OneLine(info.Message.empty() ? info.ClassName : info.Message));
  }
}

TSimGame::~TSimGame() {
  if (FRun->FLobby) FRun->FLobby->SetOnClosingLobby(nullptr);
  TGameEngine::SetLobby(nullptr);
  PumpSimCalls();
  TGameEngine::SetCampaign("", "");
  TGameEngine::FreeGame();
  TGameEngine::FreeScenarioInfo();
}

TLobbyBase& TSimGame::Lobby() { return *FRun->FLobby; }

std::int32_t TSimGame::FirstDay() const { return FRun->FirstDay(); }

std::int32_t TSimGame::LastDay() const { return FRun->LastDay(); }

TSimStop TSimGame::Play(std::int32_t ADay, const std::function<void(const TSimDay&)>& AOnDay,
                        const std::function<void(const std::string&)>& ASaved, std::int32_t ATimeoutSeconds) {
  TLobbyBase& lobby = *FRun->FLobby;
  const auto ended = [&lobby] { return lobby.IsGameStarted() && !TGameEngine::GameLoading() && lobby.GameEnd(); };
  if (FRun->BegunOnce() && ended()) return TSimStop::ssGameEnd;
  FRun->FStopDay = ADay;
  FRun->FStopped = false;
  if (!lobby.IsGameStarted())
    lobby.BeginGame();
  else
    lobby.QueueTask([&lobby] { lobby.HostNewDayProcess(); });
  const auto deliver = [&] {
    std::vector<TSimDay> days;
    std::vector<std::string> saved;
    FRun->TakeNews(days, saved);
    for (const TSimDay& day : days)
      if (AOnDay) AOnDay(day);
    for (const std::string& path : saved)
      if (ASaved) ASaved(path);
  };
  // The lobby's calls are served here until the run stops; a lobby thread's error arrives as a
  // raised call.
  std::int64_t progress = -1;
  auto progressAt = TSimClock::now();
  while (!FRun->FStopped) {
    try {
      TThread::CheckSynchronize(20);
    } catch (...) {
      deliver();
      const TExceptionInfo info = DescribeException(std::current_exception());
      std::string text = info.Message.empty() ? info.ClassName : info.Message;
      if (info.Project && info.Project->InnerException())
        text += ": " + DescribeException(info.Project->InnerException()).Message;
      throw ESimFailed("the game failed " + FRun->Where() + ": " + OneLine(text));
    }
    deliver();
    if (FRun->FClosed && !FRun->FStopped) {
      PumpSimCalls();
      throw ESimRefused("the game was closed as it began");
    }
    const std::int64_t now = lobby.EventIdGenerator();
    if (now != progress) {
      progress = now;
      progressAt = TSimClock::now();
    } else if (TSimClock::now() - progressAt > std::chrono::seconds(ATimeoutSeconds)) {
      throw ESimHung(fmt::format("gave up: no event was applied for {} s; the game stood {} after event {}",
                                 ATimeoutSeconds, FRun->Where(), now));
    }
  }
  PumpSimCalls();
  deliver();
  return ended() ? TSimStop::ssGameEnd : TSimStop::ssDay;
}

std::string TSimGame::EndText() {
  TLobbyBase& lobby = *FRun->FLobby;
  const std::optional<TGameEndResult> end = lobby.GameEnd();
  if (!end) return "the last day to play was reached";
  TLobbyReadLock lock(lobby);
  return GameEndText(*end, TGameEngine::RunningGame().CurrentStep());
}

std::string TSimGame::Digest() {
  // The lobby is idle: its turn cycle stopped at the end of a day or with the game.
  TLobbyBase& lobby = *FRun->FLobby;
  lobby.DoSave(kDigestSave);
  std::string text = SaveMainIni(kDigestSave);
  FM->DeleteFile(kDigestSave);
  // The moment of the save is no part of the game.
  if (const std::size_t at = text.find("\r\nSaveDate="); at != std::string::npos)
    text.erase(at, text.find("\r\n", at + 2) - at);
  TLobbyReadLock lock(lobby);
  TGameHistoryLog& history = *TGameEngine::Events();
  text += IniText(kHistoryScratch, [&history](TGameStream& AWriter) {
    const TEventFactory& factory = GetEventFactory();
    for (std::int32_t i = 0; i < history.GetCount(); ++i) {
      TStreamBlock block(AWriter, "Event-" + IntToStr(i));
      factory.WriteEvent(AWriter, *history.GetEvent(i));
    }
  });
  return DigestToHex(SHA1(text));
}

namespace GamePlay {

// Prints every error sent to the error box, and counts them.
class TSimErrorPrinter {
public:
  explicit TSimErrorPrinter(std::FILE* AErr) {
    TGlobal::SetErrorMessage([this, AErr](const std::string& AText) {
      std::lock_guard lock(FLock);
      ++FCount;
      FLast = OneLine(AText);
      std::fprintf(AErr, "%s\n", FLast.c_str());
      std::fflush(AErr);
    });
  }
  ~TSimErrorPrinter() { TGlobal::SetHeadlessDefaults(); }
  TSimErrorPrinter(const TSimErrorPrinter&) = delete;
  TSimErrorPrinter& operator=(const TSimErrorPrinter&) = delete;
  int Count() {
    std::lock_guard lock(FLock);
    return FCount;
  }
  std::string Last() {
    std::lock_guard lock(FLock);
    return FLast;
  }

private:
  std::mutex FLock;
  int FCount = 0;
  std::string FLast;
};

}  // namespace GamePlay

int PlayGame(const TSimOptions& AOptions, const std::string& AUserFolder, std::FILE* AOut, std::FILE* AErr) {
  TSimErrorPrinter errors(AErr);
  TProgramFiles files(AOptions.DataFolder, AUserFolder);
  fs::create_directories(TFU::UserGameDirectory() + "saves");
  const std::string what =
      AOptions.Load.empty() ? AOptions.Campaign + "/" + AOptions.Scenario : "the save " + AOptions.Load;
  const auto refused = [&](const std::string& AWhy) {
    PumpSimCalls();
    // A failure while beginning was shown before the lobby closed; that is the reason.
    const std::string last = errors.Last();
    std::fprintf(AErr, "tessvar-sim: %s refused: %s\n", what.c_str(), last.empty() ? AWhy.c_str() : last.c_str());
    return kExitFailure;
  };
  try {
    TSimGame game(AOptions);
    try {
      game.Play(
          AOptions.Days,
          [&](const TSimDay& ADay) {
            if (!AOptions.Digest)
              std::fprintf(AOut, "day %d  %.1f ms  %d events\n", ADay.Day, ADay.Milliseconds, ADay.Events);
            std::fflush(AOut);
          },
          [&](const std::string& APath) {
            if (!AOptions.Digest) std::fprintf(AOut, "saved: %s\n", APath.c_str());
          });
    } catch (const ESimHung& e) {
      // The lobby's threads may hold each other: nothing is released, the process ends here.
      std::fprintf(AErr, "tessvar-sim: %s\n", e.Message().c_str());
      std::fflush(AOut);
      std::fflush(AErr);
      std::_Exit(kExitFailure);
    }
    const std::string digest = game.Digest();
    if (AOptions.Digest) {
      std::fprintf(AOut, "%s\n", digest.c_str());
    } else {
      const std::int32_t first = game.FirstDay(), last = game.LastDay();
      if (last >= first)
        std::fprintf(AOut, "days played: %d (day %d to day %d)\n", last - first + 1, first, last);
      else
        std::fprintf(AOut, "days played: 0\n");
      std::fprintf(AOut, "end: %s\ndigest: %s\n", game.EndText().c_str(), digest.c_str());
    }
    std::fflush(AOut);
  } catch (const ESimSaveMismatch& e) {
    std::fprintf(AErr, "tessvar-sim: %s\n", e.Message().c_str());
    return kExitSaveMismatch;
  } catch (const ESimRefused& e) {
    return refused(e.Message());
  } catch (const ESimFailed& e) {
    std::fprintf(AErr, "tessvar-sim: %s\n", e.Message().c_str());
    return kExitFailure;
  }
  return errors.Count() == 0 ? kExitSuccess : kExitFailure;
}
