// The tessvar executable.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FileManagerUtils/CommandLine.h"
#include "services/DebugUtils.h"
#include "core/Threads.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "platform/SanitizerDefaults.h"

namespace {

void TraceToStandardError(const std::string& ALine) { std::fprintf(stderr, "trace: %s\n", ALine.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  TThread::SetMainThread();
  TThread::NameThreadForDebugging("MainThread");
  InstallFatalSignalHandlers();
  SetCommandLine(argc, argv);
  // Only the presence of the variable counts, so an empty value turns the trace on too. It is set
  // before RunProgram so that the run is traced from its start.
  if (std::getenv("TV_TRACE_MODULES")) SetProgramTrace(TraceToStandardError);
  std::error_code error;
  const std::filesystem::path workingDirectory = std::filesystem::current_path(error);
  if (error) {
    std::fprintf(stderr, "Cannot read the working folder: %s\n", error.message().c_str());
    return kExitFailure;
  }
  // The pool is shut down only after the program has returned, and the program's exit code is kept
  // across that step.
  const int code = RunProgram(ProgramModules(), workingDirectory.string());
  ShutdownThreadPool();
  return code;
}
