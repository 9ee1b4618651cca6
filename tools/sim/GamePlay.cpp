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
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "core/GameStream.h"
#include "core/Hashes.h"
#include "core/StrUtils.h"
#include "core/TextEncoding.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "program/Program.h"
#include "services/Global.h"
#include "tools/sim/NetPlay.h"
#include "tools/sim/SimFiles.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimRun.h"

namespace GamePlay {

namespace fs = std::filesystem;

constexpr int kExitSaveMismatch = 2;
// Where the save of the digest is written, then removed, and the name of the history's text.
constexpr const char* kDigestSave = "\\:userData\\saves\\tessvar-sim-digest.qors";
constexpr const char* kHistoryText = "tessvar-sim-history.ini";
// Where a save given with --load is mounted.
constexpr const char* kLoadFolder = "\\:simload\\";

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

// Runs the main thread's queued calls; an error one raises is dropped and the next runs (the
// run has failed or ended already: a network game's verdicts and notices may still be queued).
void PumpSimCalls() {
  while (true) {
    try {
      if (!TThread::CheckSynchronize(0)) return;
    } catch (...) {
    }
  }
}

// Removes the line of AKey from the ini text AText.
void EraseIniKey(std::string& AText, std::string_view AKey) {
  const std::string line = "\r\n" + std::string(AKey) + "=";
  if (const std::size_t at = AText.find(line); at != std::string::npos) AText.erase(at, AText.find("\r\n", at + 2) - at);
}

// The watchdog gave up; the lobby's threads may hold each other, so nothing may be released.
TV_DECLARE_EXCEPTION(ESimHung, ESimFailed);

}  // namespace GamePlay

using namespace GamePlay;

std::string NetworkSaveDigest(const std::string& AFile, const std::string& APassword) {
  std::string text = SaveMainIni(AFile, APassword);
  // The moment of the save is no part of the game; which slot plays on this machine differs
  // between its machines. The save holds the history from yesterday on, all that a machine
  // that rejoined has.
  EraseIniKey(text, "SaveDate");
  EraseIniKey(text, "ActivePlayerIndex");
  return DigestToHex(SHA1(text));
}

namespace GamePlay {

// A local lobby of one slot without fraction, so that the computer plays every fraction; it
// counts the days where the round has ended and stops the turn cycle at the day asked for.
class TSimLobby final : public TLocalGameLobby {
public:
  explicit TSimLobby(TSimGame::TRun& ARun) : TLocalGameLobby(1), FRun(ARun) {}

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
    // A save of the end of a day goes on with the next day. Any other goes on with the current
    // computer turn, played from its start, or, before anyone played today, with the end of
    // turn without creator that opens the day's turns.
    FRun.Begun(roundOver ? day : day - 1);
    if (roundOver) {
      QueueTask([this] { HostNewDayProcess(); });
      return;
    }
    if (started && current) {
      QueueTask([current] { TFractionStartDayHost::ResumeTurn(*current); });
      return;
    }
    QueueTask([this] {
      auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
      end->SetEventCreator(nullptr);
      AddAndProcessEvent(std::move(end), false);
    });
  }

  void HostNewDayProcess() override {
    if (!EndSimDay(*this, FRun)) return;
    TLocalGameLobby::HostNewDayProcess();
    if (GameEnd()) FRun.GameEnded();
  }

private:
  TSimGame::TRun& FRun;
};

}  // namespace GamePlay

bool GamePlay::EndSimDay(TLobbyBase& ALobby, TSimGame::TRun& ARun) {
  // The round's last events are applied before its day is counted; a round whose event failed
  // never ended.
  ALobby.WaitEventsQueueIsEmpty();
  if (ALobby.EventQueue().Failed()) return false;
  std::int32_t day = 0;
  {
    TLobbyReadLock lock(ALobby);
    day = TGameEngine::RunningGame().CurrentStep();
  }
  return ARun.DayEnded(ALobby, day);
}

void GamePlay::ChooseNewGame(TSimGame::TRun& ARun) {
  const TSimOptions& options = ARun.FOptions;
  TGameEngine::SetCampaign(options.Campaign, options.Scenario);
  if (!TGameEngine::ScenarioSettings()) throw ESimRefused("the scenario cannot be chosen");
  ARun.FScenario = options.Scenario;
}

void GamePlay::SetNewGameOptions(TLobbyBase& ALobby, const TSimOptions& AOptions) {
  if (!AOptions.Difficulty.empty())
    ALobby.SetDifficulty(ConvertDifficulty(AOptions.Difficulty, TDifficulty::difSkilled));
  ALobby.SetEnableStoryEvents(!AOptions.NoStory);
  ALobby.SetEnableRandomEvents(!AOptions.NoRandom);
  ALobby.SetRandomSeed(AOptions.Seed);
}

namespace GamePlay {

TSimLobby& PrepareNewGame(TSimGame::TRun& ARun) {
  ChooseNewGame(ARun);
  const TSimOptions& options = ARun.FOptions;
  auto* lobby = new TSimLobby(ARun);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->SetCampaign(options.Campaign, options.Scenario);
  lobby->BeginLobbyInit(nullptr);
  SetNewGameOptions(*lobby, options);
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
    TLobbyBase& lobby = AOptions.IsHost()         ? PrepareHostGame(*FRun)
                        : AOptions.IsJoin()       ? PrepareJoinGame(*FRun)
                        : AOptions.Load.empty() ? static_cast<TLobbyBase&>(PrepareNewGame(*FRun))
                                                  : PrepareLoadedGame(*FRun);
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
  // What the lobby's threads raised on this thread is dropped here, not while the lobby goes
  // (its close runs queued calls, and an error raised in a destructor ends the process).
  PumpSimCalls();
  TGameEngine::SetLobby(nullptr);
  PumpSimCalls();
  TGameEngine::SetCampaign("", "");
  TGameEngine::FreeGame();
  TGameEngine::FreeScenarioInfo();
}

TLobbyBase& TSimGame::Lobby() { return *FRun->FLobby; }

std::int32_t TSimGame::FirstDay() const { return FRun->FirstDay(); }

std::int32_t TSimGame::LastDay() const { return FRun->LastDay(); }

bool TSimGame::Left() const { return FRun->FLeft; }

TSimStop TSimGame::Play(std::int32_t ADay, const std::function<void(const TSimDay&)>& AOnDay,
                        const std::function<void(const std::string&)>& ASaved,
                        const std::function<void(const std::string&)>& ANote, std::int32_t ATimeoutSeconds) {
  TLobbyBase& lobby = *FRun->FLobby;
  const auto ended = [&lobby] { return lobby.IsGameStarted() && !TGameEngine::GameLoading() && lobby.GameEnd(); };
  if (FRun->BegunOnce() && ended()) return TSimStop::ssGameEnd;
  FRun->FStopDay = FRun->FOptions.IsJoin() ? INT32_MAX : ADay;
  FRun->FStopped = false;
  bool begun = lobby.IsGameStarted();
  if (begun) lobby.QueueTask([&lobby] { lobby.HostNewDayProcess(); });
  const auto deliver = [&] {
    std::vector<TSimDay> days;
    std::vector<std::string> saved, notes;
    FRun->TakeNews(days, saved, notes);
    for (const std::string& line : notes)
      if (ANote) ANote(line);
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
      if (!begun && (!FRun->FMayBegin || FRun->FMayBegin())) {
        lobby.BeginGame();
        begun = true;
      }
      if (FRun->FPump) FRun->FPump();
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
      throw ESimRefused(FRun->BegunOnce() ? "the game was closed" : "the game was closed as it began");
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
  if (std::string finished = FRun->EndText(); !end && !finished.empty()) return finished;
  if (!end) return "the last day to play was reached";
  TLobbyReadLock lock(lobby);
  return GameEndText(*end, TGameEngine::RunningGame().CurrentStep());
}

std::string TSimGame::Digest() {
  // The lobby is idle: its turn cycle stopped at the end of a day or with the game.
  TLobbyBase& lobby = *FRun->FLobby;
  lobby.DoSave(kDigestSave);
  if (!lobby.IsLocalGame()) {
    const std::string digest = NetworkSaveDigest(kDigestSave, lobby.SecretKey());
    FM->DeleteFile(kDigestSave);
    return digest;
  }
  std::string text = SaveMainIni(kDigestSave);
  FM->DeleteFile(kDigestSave);
  // The moment of the save is no part of the game.
  EraseIniKey(text, "SaveDate");
  TSHA1Hasher hash;
  hash.Update(text);
  // Then the history as an ini writer writes it into a new file, fed to the hash an event at a
  // time instead of held whole: the file is the sections of the events in a row (after the
  // mark of its encoding), since the sections of one event never share a name with another's.
  TLobbyReadLock lock(lobby);
  TGameHistoryLog& history = *TGameEngine::Events();
  const TEventFactory& factory = GetEventFactory();
  TMemoryIniWriter writer(kHistoryText);
  if (history.GetCount() > 0) hash.Update(EncodeText({}, writer.File().Encoding()));
  for (std::int32_t i = 0; i < history.GetCount(); ++i) {
    {
      TStreamBlock block(writer, "Event-" + IntToStr(i));
      factory.WriteEvent(writer, *history.GetEvent(i));
    }
    hash.Update(writer.File().GetText());
    writer.File().Clear();
  }
  return DigestToHex(hash.Final());
}

namespace GamePlay {

// Prints every error sent to the error box, and counts them. In a network game the box also
// tells about the other players; those notices go to AOut and count for nothing.
class TSimErrorPrinter {
public:
  TSimErrorPrinter(std::FILE* AOut, std::FILE* AErr, bool ANetwork) {
    TGlobal::SetErrorMessage([this, AOut, AErr, ANetwork](const std::string& AText) {
      std::lock_guard lock(FLock);
      if (ANetwork && IsNetworkNotice(AText)) {
        std::fprintf(AOut, "notice: %s\n", OneLine(AText).c_str());
        std::fflush(AOut);
        return;
      }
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
  TSimErrorPrinter errors(AOut, AErr, AOptions.IsHost() || AOptions.IsJoin());
  TProgramFiles files(AOptions.DataFolder, AUserFolder);
  fs::create_directories(TFU::UserGameDirectory() + "saves");
  const std::string what = AOptions.IsJoin()       ? "the game at " + AOptions.Join
                           : AOptions.Load.empty() ? AOptions.Campaign + "/" + AOptions.Scenario
                                                   : "the save " + AOptions.Load;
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
          },
          [&](const std::string& ALine) {
            std::fprintf(AOut, "%s\n", ALine.c_str());
            std::fflush(AOut);
          });
    } catch (const ESimHung& e) {
      // The lobby's threads may hold each other: nothing is released, the process ends here.
      std::fprintf(AErr, "tessvar-sim: %s\n", e.Message().c_str());
      std::fflush(AOut);
      std::fflush(AErr);
      std::_Exit(kExitFailure);
    }
    // A player who left has no say in how the game stands at its end.
    const std::string digest = game.Left() ? std::string() : game.Digest();
    if (AOptions.Digest) {
      if (!digest.empty()) std::fprintf(AOut, "%s\n", digest.c_str());
    } else {
      const std::int32_t first = game.FirstDay(), last = game.LastDay();
      if (last >= first)
        std::fprintf(AOut, "days played: %d (day %d to day %d)\n", last - first + 1, first, last);
      else
        std::fprintf(AOut, "days played: 0\n");
      std::fprintf(AOut, "end: %s\n", game.EndText().c_str());
      if (!digest.empty()) std::fprintf(AOut, "digest: %s\n", digest.c_str());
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
