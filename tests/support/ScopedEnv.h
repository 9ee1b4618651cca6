#pragma once
// An environment variable set (or unset) for a scope.

#include <cstdlib>
#include <optional>
#include <string>

class TScopedEnv {
public:
  // AValue none: unsets the variable.
  TScopedEnv(const char* AName, std::optional<std::string> AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) FOld = old;
    Set(AValue);
  }
  ~TScopedEnv() { Set(FOld); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  void Set(const std::optional<std::string>& AValue) {
    if (AValue)
      ::setenv(FName, AValue->c_str(), 1);
    else
      ::unsetenv(FName);
  }

  const char* FName;
  std::optional<std::string> FOld;
};
