// The report's work in one frame after an end of round on the generated map of 200 zones, all
// of them the wardens': 200 notifications of mutant activity only mark the report, and the
// frame then computes every row's cells again and sorts the 200 rows by that column once. The
// grid is the report's own control, without a font (its texts are laid out when drawn).
#include <benchmark/benchmark.h>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLists.h"
#include "UnitsForm/Fraction/Report.h"
#include "bench/GeneratedGame.h"

namespace {

void BM_ReportAfterARound(benchmark::State& AState) {
  TGeneratedGame generated;
  TGameData& game = generated.Game();
  TFractionData& wardens = *game.GetFractionByName("wardens");
  for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone) game.GetZoneData(zone)->SetOwner(&wardens);
  TCGStringGrid grid(nullptr);
  grid.SetColCount(kReportColumns);
  FillReportGrid(grid, wardens);
  SortReportGrid(grid, 2, true);
  if (grid.RowCount() != TGeneratedGame::kZones) AState.SkipWithError("the wardens do not hold every zone");
  std::int32_t round = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    ++round;
    for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone)
      game.GetZoneData(zone)->SetActiveMutantsPercent((zone * 37 + round * 11) % 100);
    AState.ResumeTiming();
    UpdateReportGrid(grid, wardens);
    SortReportGrid(grid, 2, true);
    benchmark::DoNotOptimize(grid.GetCells(2, 0));
  }
}
BENCHMARK(BM_ReportAfterARound)->Name("Report200ZonesAfterARound")->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
