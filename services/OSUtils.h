#pragma once
// Operating-system helpers: the system version class, the program's file version, opening
// links and documents, starting another program and waiting for it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Versions of the other desktop system (several names share a value); this one is not among
// them, so it always reads wvUnknownVersion.
enum TWindowsVersion : std::uint8_t {
  wvUnknownVersion = 0,
  wvWindows2000 = 1,
  wvWindowsXP = 2,
  wvWindowsXP64 = 3,
  wvWindows2003 = 3,
  wvWindows2003R2 = 3,
  wvWindowsVista = 4,
  wvWindows2008 = 4,
  wvWindows7 = 5,
  wvWindows2008R2 = 5,
  wvWindows8 = 6,
  wvWindows2012 = 6,
  wvWindows8_1 = 7,
  wvWindows2012R2 = 7,
  wvWindows10 = 8,
  wvWindows2016 = 8,
};

struct TWindowsInfo {
  static TWindowsVersion WindowsVersion() { return wvUnknownVersion; }
};

// The program's version, as peers exchange and compare it: each half holds two 16-bit parts.
struct TFixedFileInfo {
  std::uint32_t dwFileVersionMS = 0;  // major << 16 | minor
  std::uint32_t dwFileVersionLS = 0;  // release << 16 | build
};

TFixedFileInfo GetCurrentExeVersion();
// "major.minor.release.build".
std::string GetFileVersionString(const TFixedFileInfo& AInfo);
std::string GetCurrentExeVersionString();

// Opens an http or https link, an existing folder, or an existing document (a text, log, web
// page, PDF or picture that nobody may execute; links are followed to see what they name) with
// the desktop's handler. AOperation must be empty or "open". Returns 0, or the error code
// (EINVAL for any other target, ENOTSUP for any other operation, or why the handler could not
// start).
int ShellExecuteSilence(const std::string& AOperation, const std::string& AFileName);
// The same, raising EOSError on failure.
void ShellExecute(const std::string& AOperation, const std::string& AFileName);

// A started program; destroying it stops waiting, the program goes on running.
class TRunningProcessInfo {
public:
  TRunningProcessInfo() = default;
  ~TRunningProcessInfo();
  TRunningProcessInfo(const TRunningProcessInfo&) = delete;
  TRunningProcessInfo& operator=(const TRunningProcessInfo&) = delete;

  // The process id; 0 before a launch.
  int Info() const { return FPid > 0 ? FPid : 0; }
  // Waits up to AWait ms for the program to end. True with its exit code (128 plus the
  // signal number when a signal ended it); false when it still runs.
  bool WaitCloseAndGetResult(std::uint32_t AWait, int& ExitCode);

private:
  friend void ControlledProgramLaunch(const std::string&, const std::vector<std::string>&, TRunningProcessInfo&);
  void Release();

  int FPid = -1;
  std::optional<int> FExitCode;  // set once the program has ended and was reaped
};

// Starts AAppName with the arguments AParams, each passed as it is (no shell reads them);
// a name without "/" is searched along PATH. Raises EOSError, naming the program by its file
// name, when it cannot start.
void ControlledProgramLaunch(const std::string& AAppName, const std::vector<std::string>& AParams,
                             TRunningProcessInfo& AController);
// Starts the program and waits up to AWait ms: its exit code, or nothing when it still runs.
std::optional<int> StartProgram(const std::string& AAppName, const std::vector<std::string>& AParams,
                                std::uint32_t AWait);
