// Path searches on a generated map of 200 zones: moves, attacks and the reverse search from
// every zone of the wardens in turn, and the depth of each fraction's zones.
#include <benchmark/benchmark.h>

#include <vector>

#include "SharedGame/GameData.h"
#include "SharedGame/MovePaths.h"
#include "bench/GeneratedGame.h"

namespace {

// The game is built on the first call, which each benchmark makes before its timed loop, and is
// then shared by all of them.
TGeneratedGame& Generated() {
  static TGeneratedGame game;
  return game;
}

std::vector<std::int32_t> ZonesOf(const char* AFraction) {
  std::vector<std::int32_t> zones;
  for (const TZoneData* zone : Generated().Game().GetFractionByName(AFraction)->Zones())
    zones.push_back(zone->ZoneIndex());
  return zones;
}

template <void (TMovePaths::*ASearch)(std::int32_t)>
void BM_Search(benchmark::State& AState) {
  // Collected before the loop so that walking the fraction's zones is not timed.
  const std::vector<std::int32_t> starts = ZonesOf("wardens");
  TMovePaths paths;
  paths.Initialize();
  std::size_t next = 0;
  std::int64_t found = 0;
  for (auto _ : AState) {
    (paths.*ASearch)(starts[next]);
    found += paths.EndPoints().Count();
    // Wraps around to the first zone: with 3 starts the indexes run 0, 1, 2, 0. The fraction must
    // hold at least one zone, since a remainder by 0 is undefined.
    next = (next + 1) % starts.size();
  }
  paths.Finalize();
  AState.SetItemsProcessed(AState.iterations());
  // kAvgIterations divides the sum by the iterations, so 300 end points over 100 searches show as
  // 3.
  AState.counters["end_points_per_search"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Search<&TMovePaths::PrepareMoveArmyData>)->Name("MoveSearch");
BENCHMARK(BM_Search<&TMovePaths::PrepareAttackArmyData>)->Name("AttackSearch");
BENCHMARK(BM_Search<&TMovePaths::PrepareReverseMoveArmyData>)->Name("ReverseMoveSearch");

void BM_PathLengths(benchmark::State& AState) {
  TMovePaths paths;
  paths.Initialize();
  // One search before the loop fills the paths; the loop only reads lengths back from it.
  paths.PrepareMoveArmyData(ZonesOf("wardens").front());
  std::int64_t total = 0;
  // Zone indexes start at 1, so kZones itself is included; a zone without a path length adds 0.
  for (auto _ : AState)
    for (std::int32_t zone = 1; zone <= TGeneratedGame::kZones; ++zone) total += paths.GetPathLength(zone).value_or(0);
  // Using the sum keeps the compiler from dropping the lookups.
  benchmark::DoNotOptimize(total);
  paths.Finalize();
  AState.SetItemsProcessed(AState.iterations() * TGeneratedGame::kZones);
}
BENCHMARK(BM_PathLengths)->Name("PathLengthsOfEveryZone");

void BM_Enclave(benchmark::State& AState) {
  const std::int32_t fraction = Generated().Game().GetFractionByName("wardens")->FractionIndex();
  for (auto _ : AState) {
    // A new calculator each iteration, so its construction and Initialize are part of the measured
    // time.
    TEnclaveCalculator calculator(fraction);
    calculator.Initialize();
    benchmark::DoNotOptimize(calculator.CalculateBestBasePlace());
  }
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_Enclave)->Name("EnclaveDepthsAndBestBase");

}  // namespace
