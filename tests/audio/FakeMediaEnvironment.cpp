/*
 * Serves the media player's files, settings and texts from the maps of a state shared with the
 * test, so a test can change them between calls and read back the opens and writes.
 */
#include "tests/audio/FakeMediaEnvironment.h"

#include "core/StrUtils.h"
#include "core/Streams.h"

std::unique_ptr<TStream> TFakeMediaEnvironment::OpenFile(const std::string& AFileName, bool) {
  // Keys of Files must already be in the translated form, or the lookup misses them.
  auto it = FState->Files.find(TranslateFileName(AFileName));
  if (it == FState->Files.end()) return nullptr;
  // Counts successful opens only; a missing file has returned above.
  ++FState->Opens;
  return std::make_unique<TMemoryStream>(it->second);
}

std::string TFakeMediaEnvironment::TranslateFileName(const std::string& AFileName) {
  return StringReplace(FoldCase(AFileName), "/", "\\");
}

std::int64_t TFakeMediaEnvironment::GetSettingsInt(const std::string& AKey, std::int64_t AMin, std::int64_t AMax,
                                                   std::int64_t AFallback) {
  auto it = FState->Ints.find(AKey);
  // Both bounds are inclusive, and a value outside them is replaced, not clamped: 150 in 0 to 100
  // with fallback 80 gives 80.
  return it == FState->Ints.end() || it->second < AMin || it->second > AMax ? AFallback : it->second;
}

bool TFakeMediaEnvironment::GetSettingsBool(const std::string& AKey, bool ADefault) {
  auto it = FState->Bools.find(AKey);
  return it == FState->Bools.end() ? ADefault : it->second;
}

void TFakeMediaEnvironment::WriteSettingsInt(const std::string& AKey, std::int64_t AValue) {
  FState->Ints[AKey] = AValue;
  // Logged even when the value is unchanged.
  FState->Writes.push_back(AKey + "=" + std::to_string(AValue));
}

void TFakeMediaEnvironment::WriteSettingsBool(const std::string& AKey, bool AValue) {
  FState->Bools[AKey] = AValue;
  FState->Writes.push_back(AKey + "=" + (AValue ? "true" : "false"));
}

std::string TFakeMediaEnvironment::GetInterfaceStr(const std::string& ASection, const std::string& AKey) {
  // Section "Music" and key "MainMenu" look up "Music.MainMenu".
  auto it = FState->Interface.find(ASection + "." + AKey);
  return it == FState->Interface.end() ? std::string() : it->second;
}

std::string TFakeMediaEnvironment::GetNameSoundFile(const std::string& AKey) {
  auto it = FState->Sounds.find(AKey);
  return it == FState->Sounds.end() ? std::string() : it->second;
}
