// Battles on a generated map of 200 zones: every pair of neighbouring zones of fractions at
// war fights with the troops that stand in them, as a conquest, as a shelling, and every
// zone with mutants is cleared by its owner.
#include <benchmark/benchmark.h>

#include <vector>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/GameData.h"
#include "bench/GeneratedGame.h"

namespace {

TGeneratedGame& Generated() {
  static TGeneratedGame game;
  return game;
}

struct TMatch {
  const TZoneData* From;
  const TZoneData* To;
};

// Attacks along every link between fractions at war, in zone order.
std::vector<TMatch> Matches() {
  TGameData& game = Generated().Game();
  std::vector<TMatch> matches;
  for (std::int32_t number = 1; number <= game.ZonesCount(); ++number) {
    const TZoneData* from = game.GetZoneData(number);
    for (const TZoneData* to : from->OutgoingZones())
      if (IsDiplomacyStatusEquals(from->Owner()->GetDiplomaticStatus(*to->Owner()), TDiplomacyStatus::dsWar))
        matches.push_back({from, to});
  }
  return matches;
}

void BM_Battle(benchmark::State& AState, bool AIsConquest) {
  const std::vector<TMatch> matches = Matches();
  std::size_t next = 0;
  std::int64_t rounds = 0;
  for (auto _ : AState) {
    const TMatch& match = matches[next];
    TBattleCalculator battle(*match.From->Owner(), *match.To->Owner(), *match.To, AIsConquest, false);
    battle.FillUnitsCount(match.From->Troops(), true);
    battle.FillUnitsCount(match.To->Troops(), false);
    benchmark::DoNotOptimize(battle.Calculate(false));
    rounds += battle.RoundsPlayed();
    next = (next + 1) % matches.size();
  }
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["matches"] = static_cast<double>(matches.size());
  AState.counters["rounds_per_battle"] =
      benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Battle, Conquest, true);
BENCHMARK_CAPTURE(BM_Battle, Shelling, false);

void BM_ZoneCleaning(benchmark::State& AState) {
  TGameData& game = Generated().Game();
  const TFractionData& mutants = *game.GetFractionByName("Mutants");
  std::vector<const TZoneData*> zones;
  for (std::int32_t number = 1; number <= game.ZonesCount(); ++number)
    if (const TZoneData* zone = game.GetZoneData(number); zone->Owner() != &mutants && zone->GetMutantsCount() > 0)
      zones.push_back(zone);
  std::size_t next = 0;
  for (auto _ : AState) {
    const TZoneData& zone = *zones[next];
    TBattleCalculator battle(*zone.Owner(), mutants, zone, true, true);
    battle.FillUnitsCount(zone.Troops(), true);
    battle.FillUnitsCount(zone.Mutants(), false);
    benchmark::DoNotOptimize(battle.Calculate(false));
    next = (next + 1) % zones.size();
  }
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["zones"] = static_cast<double>(zones.size());
}
BENCHMARK(BM_ZoneCleaning)->Name("ZoneCleaning");

}  // namespace
