// Lookups through 20 folder layers over one virtual folder, 5,000 files spread across them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FileManagerUtils/FileManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLayers = 20;
constexpr int kPaths = 5000;

// A data root with the layers "layer00".."layer19"; file k lies in layer k % 20 and folder
// k % 50; every other folder and every third file is spelled in mixed case on disk.
class TLayeredData {
public:
  TLayeredData() {
    std::string pattern = (fs::temp_directory_path() / "tessvar-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    FRoot = fs::path(pattern) / "data";
    for (int k = 0; k < kPaths; ++k) {
      const int folder = k % 50;
      const std::string name = (folder % 2 == 0 ? "Dir" : "dir") + std::to_string(folder) + "/" +
                               (k % 3 == 0 ? "File" : "file") + std::to_string(k) + ".ini";
      const fs::path path = FRoot / Layer(k % kLayers) / name;
      fs::create_directories(path.parent_path());
      std::ofstream(path) << k;
      FPaths.push_back(":active:\\dir" + std::to_string(k % 50) + "\\file" + std::to_string(k) + ".ini");
      FMissing.push_back(":active:\\dir" + std::to_string(k % 50) + "\\missing" + std::to_string(k) + ".ini");
    }
  }
  ~TLayeredData() {
    std::error_code ignored;
    fs::remove_all(FRoot.parent_path(), ignored);
  }

  std::unique_ptr<TFileManager> MakeManager() const {
    auto manager = std::make_unique<TFileManager>(FRoot.string());
    for (int layer = 0; layer < kLayers; ++layer) manager->ConnectDirectoryAs(Layer(layer), ":active:\\");
    return manager;
  }
  const std::vector<std::string>& Paths() const { return FPaths; }
  const std::vector<std::string>& Missing() const { return FMissing; }

private:
  static std::string Layer(int AIndex) { return (AIndex < 10 ? "layer0" : "layer") + std::to_string(AIndex); }

  fs::path FRoot;
  std::vector<std::string> FPaths;
  std::vector<std::string> FMissing;
};

const TLayeredData& Data() {
  static TLayeredData data;
  return data;
}

// A path already resolved: the cache tree answers.
void BM_CachedLookup(benchmark::State& AState) {
  const auto manager = Data().MakeManager();
  const auto& paths = Data().Paths();
  for (const auto& path : paths)
    if (!manager->GetFileLink(path)) return AState.SkipWithError(("not found: " + path).c_str());
  std::size_t i = 0;
  for (auto _ : AState) {
    benchmark::DoNotOptimize(manager->GetFileLink(paths[i]));
    if (++i == paths.size()) i = 0;
  }
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_CachedLookup);

// A path no layer has is never cached: every lookup walks all 20 layers.
void BM_MissThroughAllLayers(benchmark::State& AState) {
  const auto manager = Data().MakeManager();
  const auto& missing = Data().Missing();
  std::size_t i = 0;
  for (auto _ : AState) {
    benchmark::DoNotOptimize(manager->FileExists(missing[i]));
    if (++i == missing.size()) i = 0;
  }
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_MissThroughAllLayers);

// All 5,000 paths resolved by a fresh manager, its real-path answers dropped with it.
void BM_ResolveAllFresh(benchmark::State& AState) {
  const auto& paths = Data().Paths();
  for (auto _ : AState) {
    AState.PauseTiming();
    auto manager = Data().MakeManager();
    AState.ResumeTiming();
    for (const auto& path : paths) benchmark::DoNotOptimize(manager->GetFileLink(path));
    AState.PauseTiming();
    manager.reset();
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_ResolveAllFresh)->Unit(benchmark::kMillisecond);

}  // namespace
