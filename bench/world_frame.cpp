// One frame of the world screen as a game of "vurnbasin" shows it in a 1280 x 720 window: the
// map with its zone icons, the resource bar, the toolbar and the button columns, drawn by the
// whole program on Mesa's software renderer under SDL's offscreen driver. The program runs on
// the bundled data; a pilot begins the game (the computer fractions wait, so nothing else runs
// meanwhile), measures whole frames of the scene (finished with glFinish) once the world screen
// has painted, then closes the window.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CustomGraphicVCL/CGControls.h"
#include "FileManagerUtils/CommandLine.h"
#include "OpenGLTools/GLFunctions.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramPilot.h"
#include "tests/support/game/LocalGame.h"

namespace {

namespace fs = std::filesystem;

// Begins the game once the fonts are built, measures once the world screen has painted, then
// asks the window to close.
class TWorldFramePilot : public IProgramPilot {
 public:
  explicit TWorldFramePilot(benchmark::State& AState) : FState(AState) {}

  void Pass() override {
    if (FInPass || FDone) return;
    FInPass = true;
    Step();
    FInPass = false;
  }

  bool Measured() const { return FMeasured; }

 private:
  void Step() {
    if (!FBegun) {
      // The fonts are built once the loading window has gone and the main menu is open.
      if (!fMain || !Window_LoadingScreen || Window_LoadingScreen->Visible() || !fMain->MainMenu() ||
          !fMain->DialogOpened(fMain->MainMenu()))
        return;
      BeginLocalGame("jorv", "vurnbasin", {0}, true);
      FBegun = true;
      return;
    }
    if (fMain->GameFrame() != Form_World || !Form_World->Visible() || !Form_World->MapReady() ||
        Form_World->NeedUpdateIcons() || !fMain->IsGameNotLocked())
      return;
    TCGScene& scene = *fMain->cgsMainScene;
    FDone = true;
    if (scene.ClientWidth() != 1280 || scene.ClientHeight() != 720) {
      FState.SkipWithError("the window is not 1280 x 720");
      fMain->FormCloseQuery();
      return;
    }
    for (auto _ : FState) {
      scene.Paint();
      GL.glFinish();
    }
    FMeasured = true;
    fMain->FormCloseQuery();
  }

  benchmark::State& FState;
  bool FInPass = false;
  bool FBegun = false;
  bool FMeasured = false;
  bool FDone = false;
};

void BM_WorldFrame(benchmark::State& AState) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char folder[] = "/tmp/tessvar-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    AState.SkipWithError("no temporary folder");
    return;
  }
  const fs::path home(folder);
  setenv("HOME", folder, 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  fs::create_directories(home / "Documents" / "Tessvar");
  std::ofstream(home / "Documents" / "Tessvar" / "settings.ini", std::ios::binary)
      << "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=720\r\n";
  SetCommandLineParams({"/local", "enUS"});
  TWorldFramePilot pilot(AState);
  SetProgramPilot(&pilot);
  const int code = RunProgram(ProgramModules(), TV_SOURCE_DIR);
  SetProgramPilot(nullptr);
  SetCommandLineParams({});
  std::error_code ignored;
  fs::remove_all(home, ignored);
  if (code != 0)
    AState.SkipWithError("the program ended with an error");
  else if (!pilot.Measured() && !AState.error_occurred())
    AState.SkipWithError("the world screen never showed");
}
BENCHMARK(BM_WorldFrame)->Name("WorldFrame1280x720")->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5);

}  // namespace
