/*
 * Connects the media player to the engine's global services: files go through the file manager FM,
 * settings through one fixed section, errors through TGlobal. The scenario's two sounds come from
 * callbacks shared by all instances, which stay empty until SetScenarioSounds fills them.
 */
#include "audio/EngineMediaEnvironment.h"

#include <algorithm>
#include <climits>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "services/Global.h"
#include "core/Streams.h"

namespace {

constexpr std::string_view kSection = "Main";

// Being a function-local static, the hook is built on first use, so it can be installed whatever
// the order of static initialization.
TEngineMediaEnvironment::TScenarioSound& ScenarioMusic() {
  static TEngineMediaEnvironment::TScenarioSound hook;
  return hook;
}

TEngineMediaEnvironment::TScenarioSound& ScenarioAmbient() {
  static TEngineMediaEnvironment::TScenarioSound hook;
  return hook;
}

}  // namespace

// Replaces both hooks together; an empty function removes the one it stands for.
void TEngineMediaEnvironment::SetScenarioSounds(TScenarioSound AMusic, TScenarioSound AAmbient) {
  ScenarioMusic() = std::move(AMusic);
  ScenarioAmbient() = std::move(AAmbient);
}

// A null result covers a missing file manager as well as a refused name; the player handles it as
// a file not found.
std::unique_ptr<TStream> TEngineMediaEnvironment::OpenFile(const std::string& AFileName, bool AStreamed) {
  // Names come from data files: one that climbs out of the data root is no file of the game.
  if (!FM || !FM->IsWithinLayers(AFileName)) return nullptr;
  // A disk file opens with a descriptor of its own, so the output's thread shares nothing.
  const TStreamOptions options = AStreamed ? TStreamOptions{soNeedReset, soNeedSize, soNeedSeekForward, soNeedDeffered}
                                           : TStreamOptions{soNeedSize};
  return FM->GetFileStream(AFileName, options);
}

// Without a file manager the name comes back unchanged and can still serve as the player's cache
// key.
std::string TEngineMediaEnvironment::TranslateFileName(const std::string& AFileName) {
  return FM ? FM->TranslateFileName(AFileName) : AFileName;
}

std::int64_t TEngineMediaEnvironment::GetSettingsInt(const std::string& AKey, std::int64_t AMin, std::int64_t AMax,
                                                     std::int64_t AFallback) {
  // Clamping before the cast keeps a wide bound from wrapping: 3000000000 becomes 2147483647, not
  // a negative number.
  const auto narrow = [](std::int64_t AValue) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(AValue, INT32_MIN, INT32_MAX));
  };
  return TEngineSettings::GetEngineSettingsIntInRange(kSection, AKey, narrow(AMin), narrow(AMax), narrow(AFallback));
}

bool TEngineMediaEnvironment::GetSettingsBool(const std::string& AKey, bool ADefault) {
  return TEngineSettings::GetEngineSettingsBool(kSection, AKey, ADefault);
}

void TEngineMediaEnvironment::WriteSettingsInt(const std::string& AKey, std::int64_t AValue) {
  TEngineSettings::WriteEngineSettings(kSection, AKey, AValue);
}

void TEngineMediaEnvironment::WriteSettingsBool(const std::string& AKey, bool AValue) {
  TEngineSettings::WriteEngineSettings(kSection, AKey, AValue);
}

std::string TEngineMediaEnvironment::GetInterfaceStr(const std::string& ASection, const std::string& AKey) {
  return TEngineSettings::GetInterfaceStr(ASection, AKey);
}

// The leading :: picks the free function; without it the method would call itself endlessly.
std::string TEngineMediaEnvironment::GetNameSoundFile(const std::string& AKey) { return ::GetNameSoundFile(AKey); }

void TEngineMediaEnvironment::ShowErrorMessage(const std::string& AMessage) { TGlobal::ShowErrorMessage(AMessage); }

// Calling an empty std::function throws, so the hook is tested first.
std::string TEngineMediaEnvironment::ScenarioMusicFile() { return ScenarioMusic() ? ScenarioMusic()() : std::string(); }

std::string TEngineMediaEnvironment::ScenarioAmbientFile() {
  return ScenarioAmbient() ? ScenarioAmbient()() : std::string();
}
