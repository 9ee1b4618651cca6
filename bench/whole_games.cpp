// Whole games of computer fractions as tessvar-sim plays them: one whole day (the turns of
// every fraction and the end of the round) of the bundled "vurnbasin" (40 zones) and of the
// generated 200-zone map, and one computer player's turn of one fraction of vurnbasin through
// the lobby, from its start of turn to its end of turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "bench/BenchSource.h"
#include "bench/GeneratedMap.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "platform/RealFiles.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "tools/sim/GamePlay.h"
#include "tools/sim/SimOptions.h"

namespace {

// Runs ABody with a new game of the campaign "jorv"'s AScenario in the data folder AData (seed
// 1), between the headless modules' initialisation and finalisation, in a temporary user
// folder.
void WithGame(benchmark::State& AState, const std::filesystem::path& AData, const std::string& AScenario,
              const std::function<void(TSimGame&)>& ABody) {
  TThread::SetMainThread();
  const std::string user = CreateTemporaryFolder("tessvar-bench-");
  TSimOptions options;
  options.DataFolder = AData.string();
  options.Campaign = "jorv";
  options.Scenario = AScenario;
  options.Seed = 1;
  std::exception_ptr error;
  RunModules(HeadlessProgramModules(), [&] {
    TProgramFiles files(options.DataFolder, user);
    TSimGame game(options);
    ABody(game);
    return 0;
  }, error);
  std::error_code ignored;
  std::filesystem::remove_all(user, ignored);
  if (error) AState.SkipWithError(DescribeException(error).Message.c_str());
}

void WithVurnbasin(benchmark::State& AState, const std::function<void(TSimGame&)>& ABody) {
  WithGame(AState, BenchSourceDir() / "data", "vurnbasin", ABody);
}

// One day a iteration, from day 2 on (the first day also loads the game).
void PlayDays(benchmark::State& AState, TSimGame& AGame) {
  std::int32_t day = 1;
  AGame.Play(day);
  for (auto _ : AState)
    if (AGame.Play(++day) != TSimStop::ssDay) {
      AState.SkipWithError("the game ended");
      break;
    }
}

void BM_VurnbasinDay(benchmark::State& AState) {
  WithVurnbasin(AState, [&](TSimGame& AGame) { PlayDays(AState, AGame); });
}
// The scenario ends its game at day 120.
BENCHMARK(BM_VurnbasinDay)->Iterations(100)->Unit(benchmark::kMillisecond);

// A copy of the bundled data with the generated scenario of the 200-zone map, for the
// process's lifetime.
class TGeneratedData {
public:
  TGeneratedData() : FRoot(CreateTemporaryFolder("tessvar-bench-")) {
    WriteGeneratedDataFolder(Data(), kGeneratedWidth, kGeneratedHeight);
  }
  ~TGeneratedData() {
    std::error_code ignored;
    std::filesystem::remove_all(FRoot, ignored);
  }
  std::filesystem::path Data() const { return std::filesystem::path(FRoot) / "data"; }

private:
  std::string FRoot;
};

void BM_GeneratedDay(benchmark::State& AState) {
  static const TGeneratedData data;
  WithGame(AState, data.Data(), GeneratedScenarioName(kGeneratedWidth * kGeneratedHeight),
           [&](TSimGame& AGame) { PlayDays(AState, AGame); });
}
// Days 2 to 26: the scenario ends its game at day 30. Each repetition is a new game.
BENCHMARK(BM_GeneratedDay)->Iterations(25)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The end of the computer fraction AFraction's turn is in the history from AFrom on.
bool TurnEnded(TLobbyBase& ALobby, TFractionData* AFraction, std::int32_t AFrom) {
  TLobbyReadLock lock(ALobby);
  TGameHistoryLog& history = *TGameEngine::Events();
  for (std::int32_t i = AFrom; i < history.GetCount(); ++i)
    if (auto* end = dynamic_cast<TFractionEndRoundEventBase*>(history.GetEvent(i)))
      if (end->EventCreator() == AFraction) return true;
  return false;
}

// Waits, from the task thread, until AFraction's turn has ended: the computer player's steps are
// tasks queued behind this one, so it queues itself again until the end of turn is applied.
void AwaitTurnEnd(TLobbyBase& ALobby, TFractionData* AFraction, std::int32_t AFrom, TEvent& ADone) {
  ALobby.WaitEventsQueueIsEmpty();
  if (TurnEnded(ALobby, AFraction, AFrom))
    ADone.SetEvent();
  else
    ALobby.QueueTask([&ALobby, AFraction, AFrom, &ADone] { AwaitTurnEnd(ALobby, AFraction, AFrom, ADone); });
}

// One computer player's turn a iteration, the living fractions of the first day's end in turn:
// the start of its turn applied through the lobby, then whatever it does until its end of turn.
// The end of a turn hands the turn to nobody here, so the turns do not run on into the day.
void BM_ComputerTurn(benchmark::State& AState) {
  WithVurnbasin(AState, [&](TSimGame& AGame) {
    AGame.Play(1);
    TLobbyBase& lobby = AGame.Lobby();
    std::vector<TFractionData*> players;
    {
      TLobbyReadLock lock(lobby);
      TGameData& game = TGameEngine::RunningGame();
      for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i) {
        TFractionData* fraction = game.GetFractionData(i);
        if (fraction->IsAlive() && !SameText(fraction->Identificator(), "Mutants")) players.push_back(fraction);
      }
    }
    GetEventFactory().OverrideEvent<TFractionEndRoundEventBase, TFractionEndRoundEventBase>();
    std::size_t next = 0;
    for (auto _ : AState) {
      TFractionData* fraction = players[next++ % players.size()];
      const std::int32_t from = TGameEngine::Events()->GetCount();
      auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
      start->SetFraction(fraction);
      lobby.AddAndProcessEvent(std::move(start), true);
      TEvent done;
      lobby.QueueTask([&lobby, fraction, from, &done] { AwaitTurnEnd(lobby, fraction, from, done); });
      TThread::WaitPumping(done);
    }
    AState.counters["fractions"] = static_cast<double>(players.size());
  });
}
BENCHMARK(BM_ComputerTurn)->Unit(benchmark::kMicrosecond);

// A player's save of vurnbasin at the end of day 10, as the end of a turn writes its autosave:
// the values taken under the lobby's read lock and the archive written and committed.
void BM_VurnbasinSave(benchmark::State& AState) {
  WithVurnbasin(AState, [&](TSimGame& AGame) {
    AGame.Play(10);
    for (auto _ : AState) AGame.Lobby().DoSave("\\:userData\\saves\\bench.qorms");
  });
}
BENCHMARK(BM_VurnbasinSave)->Unit(benchmark::kMicrosecond);

}  // namespace
