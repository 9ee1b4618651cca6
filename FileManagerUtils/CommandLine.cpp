/*
 * Holds one process-wide parameter list behind a mutex; the setters replace it whole, and the
 * lookups search a copy of it, so no lock is held while they compare.
 */
#include "FileManagerUtils/CommandLine.h"

#include <algorithm>
#include <mutex>

#include "core/StrUtils.h"

namespace {

// A function-local static is built on first use, so static initialisers elsewhere may call in
// here.
std::mutex& ParamsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& Params() {
  static std::vector<std::string> params;
  return params;
}

}  // namespace

void SetCommandLine(int AArgc, const char* const* AArgv) {
  std::vector<std::string> params;
  for (int i = 1; i < AArgc; ++i) params.emplace_back(AArgv[i]);
  SetCommandLineParams(std::move(params));
}

void SetCommandLineParams(std::vector<std::string> AParams) {
  std::lock_guard lock(ParamsLock());
  Params() = std::move(AParams);
}

std::vector<std::string> CommandLineParams() {
  std::lock_guard lock(ParamsLock());
  return Params();
}

bool HasParam(std::string_view AName) {
  const std::vector<std::string> params = CommandLineParams();
  return std::any_of(params.begin(), params.end(), [&](const std::string& AParam) { return SameText(AParam, AName); });
}

bool TryGetParam(std::string_view AName, std::string& AValue) {
  const std::vector<std::string> params = CommandLineParams();
  const auto found = std::find_if(params.begin(), params.end(), [&](const std::string& AParam) { return SameText(AParam, AName); });
  if (found == params.end()) return false;
  // The next parameter is taken as it stands, even if it looks like another switch.
  AValue = found + 1 == params.end() ? std::string() : *(found + 1);
  return true;
}
