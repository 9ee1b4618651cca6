#include "tools/sim/ScenarioCheck.h"

#include <fmt/format.h>

#include <cstdio>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioSources.h"
#include "services/Global.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "program/Program.h"
#include "tools/sim/SimFiles.h"
#include "tools/sim/SimOptions.h"

namespace {

// Where the state is written before it is copied to the file asked for: the ini cache writes
// through the file system, which keeps real paths in lower case.
constexpr const char* kStateScratch = "\\:userData\\tessvar-sim-state.ini";

// Runs the reports queued to the main thread so far.
void PumpReports() {
  while (TThread::CheckSynchronize(0)) {
  }
}

// Prints every error sent to the error box while it lives, and counts them.
class TReportPrinter {
public:
  TReportPrinter() {
    TGlobal::SetErrorMessage([this](const std::string& AText) {
      ++FCount;
      std::printf("%s\n", OneLine(AText).c_str());
      std::fflush(stdout);
    });
  }
  ~TReportPrinter() { TGlobal::SetHeadlessDefaults(); }
  TReportPrinter(const TReportPrinter&) = delete;
  TReportPrinter& operator=(const TReportPrinter&) = delete;
  int Count() const { return FCount; }

private:
  int FCount = 0;
};

// The engine holder's game and scenario of this check, freed before the options they point
// at and the file system they read through.
struct TGameScope {
  TGameScope() = default;
  ~TGameScope() {
    TGameEngine::FreeGame();
    TGameEngine::FreeScenarioInfo();
  }
  TGameScope(const TGameScope&) = delete;
  TGameScope& operator=(const TGameScope&) = delete;
};

void DumpState(const TGameData& AGame, const std::string& AFileName) {
  const std::string text = IniText(kStateScratch, [&AGame](TGameStream& AWriter) { AGame.Save(AWriter); });
  TFileStream out(AFileName, TFileMode::fmCreate);
  out.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

std::string Summary(const TScenarioInfo& AScenario) {
  return fmt::format("fractions {} zones {} goods {} buildings {} upgrades {} events {}", AScenario.FractionsCount(),
                     AScenario.ZonesCount(), AScenario.Goods().Count(), AScenario.Builds().Count(),
                     AScenario.Upgrades().Count(), AScenario.StoryEvents().size() + AScenario.RandomEvents().size());
}

// The load of a game's beginning: the scenario with the game's options, then the new game's
// state from the same "main.ini".
void LoadNewGame(const TSimOptions& AOptions, TScenarioSettings& AGameOptions) {
  TGameEngine::SetCampaign(AOptions.Campaign, AOptions.Scenario);
  const TScenarioSettingsInfo& constants = *TGameEngine::ScenarioSettings();
  AGameOptions.Prepare(constants.NewGameDefaults());
  // Every event file is read only when both kinds of events are on.
  AGameOptions.SetEnableStoryEvents(true);
  AGameOptions.SetEnableRandomEvents(true);
  TGameEngine::InitScenarioInfo();
  {
    TFileManagerScenarioFiles sources;
    TIniReader main(":active:\\main.ini");
    TGameEngine::Scenario()->Load(AGameOptions, constants, main, sources);
  }
  TGameEngine::InitGame();
  TIniReader main(":active:\\main.ini");
  TGameEngine::Game()->Load(true, AGameOptions, main);
  TGameEngine::Game()->ActualizeLiveStatuses();
}

}  // namespace

int CheckScenario(const TSimOptions& AOptions, const std::string& AUserFolder) {
  TReportPrinter printer;
  TProgramFiles files(AOptions.DataFolder, AUserFolder);
  TScenarioSettings gameOptions;
  TGameScope game;
  try {
    LoadNewGame(AOptions, gameOptions);
  } catch (...) {
    // What was reported before the refusal comes first.
    PumpReports();
    const TExceptionInfo info = DescribeException(std::current_exception());
    std::fprintf(stderr, "tessvar-sim: %s/%s refused: %s\n", AOptions.Campaign.c_str(), AOptions.Scenario.c_str(),
                 OneLine(info.Message.empty() ? info.ClassName : info.Message).c_str());
    return kExitFailure;
  }
  PumpReports();
  std::printf("%s\n", Summary(*TGameEngine::Scenario()).c_str());
  std::fflush(stdout);
  if (!AOptions.DumpState.empty()) DumpState(*TGameEngine::Game(), AOptions.DumpState);
  return printer.Count() == 0 ? kExitSuccess : kExitFailure;
}
