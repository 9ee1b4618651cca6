#pragma once
// The media player's environment in the running program: files through the file manager, the
// engine settings of [Main] and the interface description, the error box of the interface
// bridge, the steady clock, and the running scenario's sounds as the game model reports them.

#include <functional>

#include "audio/MediaPlayer.h"

class TEngineMediaEnvironment : public IMediaEnvironment {
public:
  // A file of the running scenario's music or ambient sounds; empty when it has none.
  using TScenarioSound = std::function<std::string()>;
  // Installed by the game model, which the player cannot reach itself; none means no scenario.
  static void SetScenarioSounds(TScenarioSound AMusic, TScenarioSound AAmbient);

  std::unique_ptr<TStream> OpenFile(const std::string& AFileName, bool AStreamed) override;
  std::string TranslateFileName(const std::string& AFileName) override;
  std::int64_t GetSettingsInt(const std::string& AKey, std::int64_t AMin, std::int64_t AMax, std::int64_t AFallback) override;
  bool GetSettingsBool(const std::string& AKey, bool ADefault) override;
  void WriteSettingsInt(const std::string& AKey, std::int64_t AValue) override;
  void WriteSettingsBool(const std::string& AKey, bool AValue) override;
  std::string GetInterfaceStr(const std::string& ASection, const std::string& AKey) override;
  std::string GetNameSoundFile(const std::string& AKey) override;
  void ShowErrorMessage(const std::string& AMessage) override;
  TMediaClock::time_point Now() override { return TMediaClock::now(); }
  std::string ScenarioMusicFile() override;
  std::string ScenarioAmbientFile() override;
};
