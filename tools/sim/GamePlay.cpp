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
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "core/Hashes.h"
#include "core/GameStream.h"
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
// The watchdog gives up when no event has been applied and no day has ended for this long: a
// sanitized build's slowest turn takes seconds, a hang for ever.
constexpr auto kWatchdogTimeout = std::chrono::seconds(300);
// Where the save of the digest and the history's dump are written, then removed.
constexpr const char* kDigestSave = "\\:userData\\saves\\tessvar-sim-digest.qors";
constexpr const char* kHistoryScratch = "\\:userData\\tessvar-sim-history.ini";
// Where a save given with --load is mounted.
constexpr const char* kLoadFolder = "\\:simload\\";

// The line of one day played.
struct TDayLine {
  std::int32_t Day = 0;
  double Milliseconds = 0;
  std::int32_t Events = 0;
};

// ---------------------------------------------------------------------------------------------
// STAND-IN FOR THE COMPUTER PLAYERS. Until the AI's own start of day is installed by the local
// lobby, a computer fraction ends its turn as soon as it starts, through the engine's end of
// turn, queued on the task thread as the AI will do it. Installed only while no other class is
// installed for the start of a turn, so the AI's replaces it without a change here; delete this
// block once the AI has landed.
class TSimStartDay : public TFractionStartDayBase {
  TV_EVENT_CLASS(TSimStartDay, TFractionStartDayBase)

public:
  void DoProcess() override {
    TFractionStartDayBase::DoProcess();
    TLobbyBase& lobby = RunningLobby();
    if (!Fraction() || lobby.IsActivePlayerFraction(Fraction()->FractionIndex())) return;
    lobby.QueueTask([&lobby] { EndTurn(lobby); });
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
std::string EndText(const TGameEndResult& AEnd, std::int32_t ADay) {
  const char* reason = AEnd.TypeEnd == TGameEndReason::gerStep        ? "the day limit"
                       : AEnd.TypeEnd == TGameEndReason::gerEventFlag ? "an event flag"
                                                                      : "the zones held";
  std::string whose;
  if (AEnd.FractionIndex >= 0)
    if (const TFractionData* fraction = TGameEngine::RunningGame().GetFractionData(AEnd.FractionIndex))
      whose = " for " + fraction->Identificator();
  return fmt::format("the game ended on day {}: {}{} by {}", ADay,
                     AEnd.Status == TGameEndStatus::gesVictory ? "victory" : "defeat", whose, reason);
}

// The run: what the lobby's task thread records at the ends of days, and what the main thread
// prints. The task thread decides only from the game and the options, never from a clock.
class TSimRun {
public:
  explicit TSimRun(const TSimOptions& AOptions) : FOptions(AOptions) {}

  // Before the game begins: the scenario's name, which names the saves.
  void SetScenario(std::string AName) { FScenario = std::move(AName); }

  // Task thread, once the game has begun: a loaded game whose round was over continues with
  // the next day, ALastDay being the last day already played.
  void Begun(TLobbyBase& ALobby, std::int32_t ALastDay) {
    std::lock_guard lock(FLock);
    FLastDay = ALastDay;
    FFirstDay = ALastDay + 1;
    FDayStart = TSimClock::now();
    FEventsAtStart = TGameEngine::Events()->GetCount();
    (void)ALobby;
  }

  // Task thread, at the end of the round of day ADay (every event of it applied), before the
  // next day: its line, the save asked for, and the stop at the last day. False to stop.
  bool DayEnded(TLobbyBase& ALobby, std::int32_t ADay) {
    const std::int32_t count = TGameEngine::Events()->GetCount();
    {
      std::lock_guard lock(FLock);
      const auto now = TSimClock::now();
      if (ADay > FLastDay)
        FLines.push_back({ADay, std::chrono::duration<double, std::milli>(now - FDayStart).count(),
                          count - FEventsAtStart});
      FLastDay = std::max(FLastDay, ADay);
      FDayStart = now;
      FEventsAtStart = count;
    }
    if (FOptions.SaveAt != 0 && ADay == FOptions.SaveAt) {
      const std::string name = fmt::format("{}-day{}.qors", FScenario, ADay);
      ALobby.DoSave("\\:userData\\saves\\" + name);
      std::lock_guard lock(FLock);
      FSaved.push_back(TFU::UserGameDirectory() + "saves/" + name);
    }
    if (ADay < FOptions.Days) return true;
    Finish(ALobby, std::nullopt);
    return false;
  }

  // Task thread: the game ended as the new day began.
  void GameEnded(TLobbyBase& ALobby) { Finish(ALobby, ALobby.GameEnd()); }

  // Main thread: the lines and saved paths recorded since the last call.
  void TakeNews(std::vector<TDayLine>& ALines, std::vector<std::string>& ASaved) {
    std::lock_guard lock(FLock);
    ALines.insert(ALines.end(), FLines.begin(), FLines.end());
    FLines.clear();
    ASaved.insert(ASaved.end(), FSaved.begin(), FSaved.end());
    FSaved.clear();
  }
  bool Finished() const { return FFinished.load(); }
  // After Finished: the summary's lines.
  std::vector<std::string> Summary() {
    std::lock_guard lock(FLock);
    const std::int32_t played = FLastDay - FFirstDay + 1;
    return {played > 0 ? fmt::format("days played: {} (day {} to day {})", played, FFirstDay, FLastDay)
                       : std::string("days played: 0"),
            "end: " + FEnd, "digest: " + FDigest};
  }
  std::string Digest() {
    std::lock_guard lock(FLock);
    return FDigest;
  }
  // Where the game stood, for an error: readable from any thread, without the lobby's lock.
  std::string Where() {
    std::lock_guard lock(FLock);
    return fmt::format("in day {} (the last day ended: {})", FLastDay + 1, FLastDay);
  }

private:
  // Task thread: the final save and the digest, then the main thread may stop.
  void Finish(TLobbyBase& ALobby, const std::optional<TGameEndResult>& AEnd) {
    ALobby.DoSave(kDigestSave);
    std::string text = SaveMainIni(kDigestSave);
    FM->DeleteFile(kDigestSave);
    // The moment of the save is no part of the game.
    if (const std::size_t at = text.find("\r\nSaveDate="); at != std::string::npos)
      text.erase(at, text.find("\r\n", at + 2) - at);
    std::string end;
    {
      TLobbyReadLock lock(ALobby);
      TGameHistoryLog& history = *TGameEngine::Events();
      text += IniText(kHistoryScratch, [&history](TGameStream& AWriter) {
        const TEventFactory& factory = GetEventFactory();
        for (std::int32_t i = 0; i < history.GetCount(); ++i) {
          TStreamBlock block(AWriter, "Event-" + IntToStr(i));
          factory.WriteEvent(AWriter, *history.GetEvent(i));
        }
      });
      end = AEnd ? EndText(*AEnd, TGameEngine::RunningGame().CurrentStep()) : "the last day to play was reached";
    }
    std::lock_guard lock(FLock);
    FDigest = DigestToHex(SHA1(text));
    FEnd = std::move(end);
    FFinished = true;
  }

  const TSimOptions& FOptions;
  std::string FScenario;
  std::mutex FLock;  // the fields below but FFinished
  std::int32_t FFirstDay = 1;
  std::int32_t FLastDay = 0;
  TSimClock::time_point FDayStart;
  std::int32_t FEventsAtStart = 0;
  std::vector<TDayLine> FLines;
  std::vector<std::string> FSaved;
  std::string FEnd;
  std::string FDigest;
  std::atomic<bool> FFinished{false};
};

// A local lobby of one slot without fraction, so that the computer plays every fraction; it
// counts the days where the round has ended and stops the turn cycle at the last day to play.
class TSimLobby final : public TLocalGameLobby {
public:
  explicit TSimLobby(TSimRun& ARun) : TLocalGameLobby(1), FRun(ARun) {}
  ~TSimLobby() override {
    Close();
    StopWorkers();
  }

  void AfterGameBegin() override {
    TLocalGameLobby::AfterGameBegin();
    if (IsNewGame()) {
      FRun.Begun(*this, 0);
      return;
    }
    std::int32_t day = 0;
    bool roundOver = false;
    {
      TLobbyReadLock lock(*this);
      day = TGameEngine::RunningGame().CurrentStep();
      TGameHistoryLog& history = *TGameEngine::Events();
      for (std::int32_t i = history.EventIndexOfDay(0); i < history.GetCount() && !roundOver; ++i)
        roundOver = dynamic_cast<TEndRoundEventBase*>(history.GetEvent(i)) != nullptr;
    }
    // A save of the end of a day goes on with the next day; an autosave, made as a turn ended,
    // with that end of turn.
    FRun.Begun(*this, roundOver ? day : day - 1);
    if (roundOver)
      QueueTask([this] { HostNewDayProcess(); });
    else
      QueueTask([this] { EndTurn(*this); });
  }

  void HostNewDayProcess() override {
    // The round's last events are applied before its day is counted.
    WaitEventsQueueIsEmpty();
    std::int32_t day = 0;
    {
      TLobbyReadLock lock(*this);
      day = TGameEngine::RunningGame().CurrentStep();
    }
    if (!FRun.DayEnded(*this, day)) return;
    TLocalGameLobby::HostNewDayProcess();
    if (GameEnd()) FRun.GameEnded(*this);
  }

private:
  TSimRun& FRun;
};

// Prints every error sent to the error box on standard error, and counts them.
class TSimErrorPrinter {
public:
  TSimErrorPrinter() {
    TGlobal::SetErrorMessage([this](const std::string& AText) {
      std::lock_guard lock(FLock);
      ++FCount;
      FLast = OneLine(AText);
      std::fprintf(stderr, "%s\n", FLast.c_str());
      std::fflush(stderr);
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

// The lobby of the engine holder and everything of the game, released before the file system.
struct TSimGameScope {
  TSimGameScope() = default;
  ~TSimGameScope() {
    TGameEngine::SetLobby(nullptr);
    while (TThread::CheckSynchronize(0)) {
    }
    TGameEngine::SetCampaign("", "");
    TGameEngine::FreeGame();
    TGameEngine::FreeScenarioInfo();
  }
  TSimGameScope(const TSimGameScope&) = delete;
  TSimGameScope& operator=(const TSimGameScope&) = delete;
};

// A new game's lobby, prepared with the options and installed; the scenario's constants read.
TSimLobby& PrepareNewGame(const TSimOptions& AOptions, TSimRun& ARun) {
  TGameEngine::SetCampaign(AOptions.Campaign, AOptions.Scenario);
  if (!TGameEngine::ScenarioSettings()) throw Exception("the scenario cannot be chosen");
  ARun.SetScenario(AOptions.Scenario);
  auto* lobby = new TSimLobby(ARun);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->SetCampaign(AOptions.Campaign, AOptions.Scenario);
  lobby->BeginLobbyInit(nullptr);
  if (!AOptions.Difficulty.empty())
    lobby->SetDifficulty(ConvertDifficulty(AOptions.Difficulty, TDifficulty::difSkilled));
  lobby->SetEnableStoryEvents(!AOptions.NoStory);
  lobby->SetEnableRandomEvents(!AOptions.NoRandom);
  lobby->SetRandomSeed(AOptions.Seed);
  return *lobby;
}

// The lobby of the save AOptions.Load, prepared from its header as the saves list does; every
// slot loses its fraction, so the computer plays them all.
TSimLobby& PrepareLoadedGame(const TSimOptions& AOptions, TSimRun& ARun, TGameSaveData& AHeader) {
  const fs::path save(AOptions.Load);
  FM->ConnectDirectoryAs(save.parent_path().string() + "/", kLoadFolder);
  TGameEngine::GenerateCurrentSave(kLoadFolder + save.filename().string(), "");
  AHeader.Load(":active:\\main.ini");
  TGameEngine::SetCampaign(AHeader.CampaningName, AHeader.ScenarioName);
  if (!TGameEngine::ScenarioSettings()) throw Exception("the save's scenario cannot be chosen");
  ARun.SetScenario(AHeader.ScenarioName);
  auto* lobby = new TSimLobby(ARun);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->BeginLobbyInit(&AHeader);
  for (std::int32_t i = 0; i < lobby->PlayersCount(); ++i) lobby->SetPlayerFraction(i, -1);
  return *lobby;
}

// The day the save's game stands on, from its state's block.
std::int32_t SavedDay() {
  const std::string text = FM->GetFileStream(":active:\\main.ini", {})->ReadAll();
  const std::size_t at = text.find("\r\nStep=");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 7);
}

void PrintLines(const TSimOptions& AOptions, TSimRun& ARun) {
  std::vector<TDayLine> lines;
  std::vector<std::string> saved;
  ARun.TakeNews(lines, saved);
  if (AOptions.Digest) return;
  for (const TDayLine& line : lines)
    std::printf("day %d  %.0f ms  %d events\n", line.Day, line.Milliseconds, line.Events);
  for (const std::string& path : saved) std::printf("saved: %s\n", path.c_str());
  std::fflush(stdout);
}

}  // namespace GamePlay

int PlayGame(const TSimOptions& AOptions, const std::string& AUserFolder) {
  using namespace GamePlay;
  TSimErrorPrinter errors;
  TProgramFiles files(AOptions.DataFolder, AUserFolder);
  fs::create_directories(TFU::UserGameDirectory() + "saves");
  TSimRun run(AOptions);
  TSimGameScope scope;
  const std::string what =
      AOptions.Load.empty() ? AOptions.Campaign + "/" + AOptions.Scenario : "the save " + AOptions.Load;
  std::atomic<bool> closed{false};
  try {
    TGameSaveData header;
    TSimLobby& lobby = AOptions.Load.empty() ? PrepareNewGame(AOptions, run) : PrepareLoadedGame(AOptions, run, header);
    if (!AOptions.Load.empty()) {
      const std::int32_t day = SavedDay();
      const auto refuse = [&](const std::string& AWhy) {
        std::fprintf(stderr, "tessvar-sim: %s\n", AWhy.c_str());
        return kExitSaveMismatch;
      };
      if (AOptions.Days <= day)
        return refuse(fmt::format("the save stands on day {}: --days must be above it", day));
      if (AOptions.SaveAt != 0 && AOptions.SaveAt <= day)
        return refuse(fmt::format("the save stands on day {}: --save-at must be above it", day));
    }
    InstallComputerTurnStandIn();
    lobby.SetOnClosingLobby([&closed](TLobbyBase*) { closed = true; });
    lobby.BeginGame();
  } catch (...) {
    while (TThread::CheckSynchronize(0)) {
    }
    const TExceptionInfo info = DescribeException(std::current_exception());
    std::fprintf(stderr, "tessvar-sim: %s refused: %s\n", what.c_str(),
                 OneLine(info.Message.empty() ? info.ClassName : info.Message).c_str());
    return kExitFailure;
  }

  // The main thread serves the lobby's calls until the run has finished; a lobby thread's error
  // arrives here as a raised call.
  std::int64_t lastProgress = -1;
  auto lastProgressAt = TSimClock::now();
  while (!run.Finished()) {
    try {
      TThread::CheckSynchronize(20);
    } catch (...) {
      PrintLines(AOptions, run);
      const TExceptionInfo info = DescribeException(std::current_exception());
      std::string text = info.Message.empty() ? info.ClassName : info.Message;
      if (info.Project && info.Project->InnerException())
        text += ": " + DescribeException(info.Project->InnerException()).Message;
      std::fprintf(stderr, "tessvar-sim: the game failed %s: %s\n", run.Where().c_str(), OneLine(text).c_str());
      return kExitFailure;
    }
    PrintLines(AOptions, run);
    if (closed && !run.Finished()) {
      while (TThread::CheckSynchronize(0)) {
      }
      const std::string last = errors.Last();
      std::fprintf(stderr, "tessvar-sim: %s refused: %s\n", what.c_str(),
                   last.empty() ? "the game was closed" : last.c_str());
      return kExitFailure;
    }
    TLobbyBase* lobby = TGameEngine::Lobby();
    const std::int64_t progress = lobby ? lobby->EventIdGenerator() : 0;
    if (progress != lastProgress) {
      lastProgress = progress;
      lastProgressAt = TSimClock::now();
    } else if (TSimClock::now() - lastProgressAt > kWatchdogTimeout) {
      // The lobby's threads may hold each other: nothing is released, the process ends here.
      std::fprintf(stderr, "tessvar-sim: gave up: no event was applied for %lld s; the game stood %s after %lld events\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kWatchdogTimeout).count()),
                   run.Where().c_str(), static_cast<long long>(progress));
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(kExitFailure);
    }
  }
  while (TThread::CheckSynchronize(0)) {
  }
  PrintLines(AOptions, run);
  if (AOptions.Digest) {
    std::printf("%s\n", run.Digest().c_str());
  } else {
    for (const std::string& line : run.Summary()) std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return errors.Count() == 0 ? kExitSuccess : kExitFailure;
}
