// tessvar-sim: loads a scenario as the game does, without screens, and reports its data errors;
// or plays a game of computer fractions day after day.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FileManagerUtils/CommandLine.h"
#include "platform/RealFiles.h"
#include "platform/SanitizerDefaults.h"
#include "services/DebugUtils.h"
#include "core/Threads.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "tools/sim/GamePlay.h"
#include "tools/sim/ScenarioCheck.h"
#include "tools/sim/SimOptions.h"

namespace {

constexpr int kExitUsage = 2;

// The user folder of the run: the one given, or a temporary one removed at the end.
class TUserFolder {
public:
  explicit TUserFolder(const std::string& AGiven)
      : FPath(AGiven.empty() ? CreateTemporaryFolder("tessvar-sim-") : AGiven), FTemporary(AGiven.empty()) {}
  ~TUserFolder() {
    std::error_code ignored;
    if (FTemporary) std::filesystem::remove_all(FPath, ignored);
  }
  TUserFolder(const TUserFolder&) = delete;
  TUserFolder& operator=(const TUserFolder&) = delete;
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
  bool FTemporary;
};

int Run(const TSimOptions& AOptions) {
  // The locale is chosen as the game chooses it for "/local".
  SetCommandLineParams({"/local", AOptions.Locale});
  std::exception_ptr error;
  int code = kExitFailure;
  try {
    const TUserFolder user(AOptions.UserFolder);
    code = RunModules(
        HeadlessProgramModules(),
        [&] { return AOptions.Check ? CheckScenario(AOptions, user.Path()) : PlayGame(AOptions, user.Path()); }, error);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) return code;
  std::fprintf(stderr, "tessvar-sim: ");
  return ReportProgramError(error);
}

}  // namespace

int main(int argc, char** argv) {
  TThread::SetMainThread();
  TThread::NameThreadForDebugging("MainThread");
  InstallFatalSignalHandlers();
  TSimOptions options;
  try {
    options = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ESimUsage& e) {
    std::fprintf(stderr, "tessvar-sim: %s\nRun tessvar-sim --help for the usage.\n", e.Message().c_str());
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(SimUsage(), stdout);
    return kExitSuccess;
  }
  const int code = Run(options);
  ShutdownThreadPool();
  return code;
}
