#pragma once
// A media environment for tests: files, settings and interface texts in memory, recorded errors
// and writes, and a clock the test moves.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/MediaPlayer.h"

struct TFakeMediaState {
  std::map<std::string, std::string> Files;  // by canonical name
  std::map<std::string, std::int64_t> Ints;
  std::map<std::string, bool> Bools;
  std::vector<std::string> Writes;  // "key=value" in order
  std::map<std::string, std::string> Interface;  // "section.key"
  std::map<std::string, std::string> Sounds;
  std::vector<std::string> Errors;
  TMediaClock::time_point Now{};
  std::string ScenarioMusic;
  std::string ScenarioAmbient;
  int Opens = 0;
};

class TFakeMediaEnvironment : public IMediaEnvironment {
public:
  explicit TFakeMediaEnvironment(std::shared_ptr<TFakeMediaState> AState) : FState(std::move(AState)) {}

  std::unique_ptr<TStream> OpenFile(const std::string& AFileName, bool AStreamed) override;
  std::string TranslateFileName(const std::string& AFileName) override;
  // Ints holds the user's values; there are no shipped ones.
  std::int64_t GetSettingsInt(const std::string& AKey, std::int64_t AMin, std::int64_t AMax, std::int64_t AFallback) override;
  bool GetSettingsBool(const std::string& AKey, bool ADefault) override;
  void WriteSettingsInt(const std::string& AKey, std::int64_t AValue) override;
  void WriteSettingsBool(const std::string& AKey, bool AValue) override;
  std::string GetInterfaceStr(const std::string& ASection, const std::string& AKey) override;
  std::string GetNameSoundFile(const std::string& AKey) override;
  void ShowErrorMessage(const std::string& AMessage) override { FState->Errors.push_back(AMessage); }
  TMediaClock::time_point Now() override { return FState->Now; }
  std::string ScenarioMusicFile() override { return FState->ScenarioMusic; }
  std::string ScenarioAmbientFile() override { return FState->ScenarioAmbient; }

private:
  std::shared_ptr<TFakeMediaState> FState;
};
