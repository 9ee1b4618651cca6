/*
 * Lays small data files in a temporary folder and mounts them at need: adding a file or a text
 * drops the mounted manager, and the next call of Files builds it again over what the folder then
 * holds. Messages for the error box gather in a shared list, which TakeErrors empties after
 * running the calls still queued.
 */
#include "tests/SharedGame/ScenarioFixture.h"

#include <algorithm>
#include <random>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniCache.h"
#include "services/Global.h"
#include "core/GameStream.h"
#include "core/Threads.h"

std::vector<std::string> TShuffledScenarioFiles::ListObjects(std::string_view AFolder) {
  std::vector<std::string> names = TActiveScenarioFiles::ListObjects(AFolder);
  // The generator starts anew from Seed at each call, so the same listing comes out in the same
  // order again.
  if (Seed != 0) std::shuffle(names.begin(), names.end(), std::mt19937(Seed));
  return names;
}

void ScenarioFixture::SetUp() {
  InitWorkWithIniFiles();
  // The handler holds its own share of the list, not a pointer to the fixture.
  TGlobal::SetErrorMessage([errors = FErrors](const std::string& AText) { errors->push_back(AText); });
}

void ScenarioFixture::TearDown() {
  Unmount();
  DoneWorkWithIniFiles();
  // Queued calls run while the recording handler is still set, so their messages do not reach the
  // next test.
  while (TThread::CheckSynchronize(0)) {
  }
  TGlobal::SetHeadlessDefaults();
}

void ScenarioFixture::Unmount() {
  if (!FManager) return;
  FM = nullptr;
  FManager.reset();  // every cached file hears that its file is gone
  ClearCache();
}

void ScenarioFixture::AddFile(const std::string& APath, const std::string& AText) {
  const std::string prefix = ":active:\\";
  ASSERT_TRUE(APath.starts_with(prefix)) << APath;
  Unmount();
  // ":active:\map\Links.ini" becomes "Data/active/map/Links.ini".
  FDir.WriteFile("Data/active/" + StringReplace(APath.substr(prefix.size()), "\\", "/"), AText);
}

void ScenarioFixture::AddText(const std::string& AKey, const std::string& AText) {
  Unmount();
  // Earlier texts stay: the file is written whole from the grown string.
  FTexts += AKey + ";" + AText + "\n";
  FDir.WriteFile("Data/texts/Messages.csv", FTexts);
}

TShuffledScenarioFiles& ScenarioFixture::Files() {
  if (!FManager) {
    FDir.WriteFile("Data/active/.keep", "");
    FDir.WriteFile("Data/texts/Messages.csv", FTexts);
    FManager = std::make_unique<TFileManager>((FDir.Path() / "Data").string());
    FM = FManager.get();
    FM->ConnectDirectoryAs("active", ":active:\\");
    FM->ConnectDirectoryAs("texts", ":active:\\loc\\");
    TEngineSettings::InitMessages();
  }
  return FFiles;
}

std::unique_ptr<TGameStream> ScenarioFixture::Reader(const std::string& AName, const std::string& AText) {
  AddFile(":active:\\" + AName, AText);
  return Files().OpenIni(":active:\\" + AName);
}

std::vector<std::string> ScenarioFixture::TakeErrors() {
  while (TThread::CheckSynchronize(0)) {
  }
  return std::exchange(*FErrors, {});
}

std::string MissingKey(const std::string& AFile, const std::string& ASection, const std::string& AKey) {
  return "В файле " + AFile + " в секции " + ASection + " не найден параметр " + AKey;
}

std::vector<std::string> MissingKeys(const std::string& AFile, const std::string& ASection,
                                     std::initializer_list<const char*> AKeys) {
  std::vector<std::string> messages;
  for (const char* key : AKeys) messages.push_back(MissingKey(AFile, ASection, key));
  return messages;
}
