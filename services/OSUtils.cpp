#include "services/OSUtils.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "platform/Process.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#ifndef TV_VERSION_MAJOR
#error "the build passes the project version (TV_VERSION_MAJOR ... TV_VERSION_BUILD)"
#endif

TFixedFileInfo GetCurrentExeVersion() {
  static_assert(TV_VERSION_MAJOR <= 0xFFFF && TV_VERSION_MINOR <= 0xFFFF && TV_VERSION_RELEASE <= 0xFFFF &&
                TV_VERSION_BUILD <= 0xFFFF);
  TFixedFileInfo info;
  info.dwFileVersionMS = static_cast<std::uint32_t>(TV_VERSION_MAJOR) << 16 | TV_VERSION_MINOR;
  info.dwFileVersionLS = static_cast<std::uint32_t>(TV_VERSION_RELEASE) << 16 | TV_VERSION_BUILD;
  return info;
}

std::string GetFileVersionString(const TFixedFileInfo& AInfo) {
  return fmt::format("{}.{}.{}.{}", AInfo.dwFileVersionMS >> 16, AInfo.dwFileVersionMS & 0xFFFF,
                     AInfo.dwFileVersionLS >> 16, AInfo.dwFileVersionLS & 0xFFFF);
}

std::string GetCurrentExeVersionString() { return GetFileVersionString(GetCurrentExeVersion()); }

namespace {

bool IsWebLink(const std::string& AText) {
  const auto startsWith = [&](std::string_view APrefix) {
    return AText.size() > APrefix.size() && StartsText(APrefix, AText);
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  // One argument, one link: no blanks or control characters the handler could split on.
  for (const unsigned char c : AText)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

// The kinds of file the game hands to the desktop: texts, logs, web pages, PDF documents and
// pictures. Anything else (a program, a script, a desktop entry) could run code when opened.
bool IsDocumentKind(const std::filesystem::path& APath) {
  static constexpr std::string_view kDocuments[] = {".txt", ".log", ".pdf", ".htm", ".html",
                                                    ".png", ".jpg", ".jpeg", ".gif", ".bmp"};
  const std::string ext = APath.extension().string();
  return std::any_of(std::begin(kDocuments), std::end(kDocuments),
                     [&](std::string_view ADocument) { return SameText(ext, ADocument); });
}

// The path the opener gets for a folder or a document, with links resolved so the kind is the
// target's; an error code for anything else.
int OpenableTarget(const std::string& AFileName, std::string& ATarget) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fs::canonical(AFileName, error);
  if (error) return EINVAL;
  const fs::file_status status = fs::status(target, error);
  if (error) return EINVAL;
  if (!fs::is_directory(status)) {
    constexpr fs::perms kExecutable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (!fs::is_regular_file(status) || !IsDocumentKind(target) || (status.permissions() & kExecutable) != fs::perms::none)
      return EINVAL;
  }
  // An absolute path never starts with "-", so the handler cannot take it for an option.
  ATarget = target.string();
  return 0;
}

}  // namespace

int ShellExecuteSilence(const std::string& AOperation, const std::string& AFileName) {
  TV_ASSERT(!AFileName.empty(), "ShellExecute without a file name");
  if (!AOperation.empty() && !SameText(AOperation, "open")) return ENOTSUP;
  std::string target;
  if (IsWebLink(AFileName)) {
    target = AFileName;
  } else if (const int error = OpenableTarget(AFileName, target)) {
    return error;
  }
  int pid = 0;
  if (const int error = PlatformSpawnProcess({"xdg-open", target}, pid)) return error;
  PlatformReleaseProcess(pid);
  return 0;
}

void ShellExecute(const std::string& AOperation, const std::string& AFileName) {
  const int error = ShellExecuteSilence(AOperation, AFileName);
  if (error != 0) throw EOSError(fmt::format("{}: {}", AFileName, SysErrorMessage(error)));
}

TRunningProcessInfo::~TRunningProcessInfo() { Release(); }

void TRunningProcessInfo::Release() {
  if (FPid > 0 && !FExitCode) PlatformReleaseProcess(FPid);
  FPid = -1;
  FExitCode.reset();
}

bool TRunningProcessInfo::WaitCloseAndGetResult(std::uint32_t AWait, int& ExitCode) {
  if (FPid <= 0) return false;
  if (!FExitCode) {
    int code = 0;
    if (!PlatformWaitProcess(FPid, AWait, code)) return false;
    FExitCode = code;
  }
  ExitCode = *FExitCode;
  return true;
}

void ControlledProgramLaunch(const std::string& AAppName, const std::vector<std::string>& AParams,
                             TRunningProcessInfo& AController) {
  std::vector<std::string> args;
  args.reserve(AParams.size() + 1);
  args.push_back(AAppName);
  args.insert(args.end(), AParams.begin(), AParams.end());
  int pid = 0;
  // The program's name says which one failed; its folder is the player's own business.
  if (const int error = PlatformSpawnProcess(args, pid))
    throw EOSError(fmt::format("{}: {}", std::filesystem::path(AAppName).filename().string(), SysErrorMessage(error)));
  AController.Release();
  AController.FPid = pid;
}

std::optional<int> StartProgram(const std::string& AAppName, const std::vector<std::string>& AParams,
                                std::uint32_t AWait) {
  TRunningProcessInfo process;
  ControlledProgramLaunch(AAppName, AParams, process);
  int exitCode = 0;
  if (!process.WaitCloseAndGetResult(AWait, exitCode)) return std::nullopt;
  return exitCode;
}
