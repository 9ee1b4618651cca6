#include "tests/SharedGame/ScenarioFixture.h"

#include <algorithm>
#include <random>

#include "FileManagerUtils/EngineSettings.h"
#include "services/Global.h"
#include "services/core/Threads.h"
#include "tests/SharedGame/IniText.h"

std::vector<std::string> TMemoryScenarioFiles::ListObjects(std::string_view AFolder) {
  std::vector<std::string> names = ListIniObjects(FFiles, AFolder);
  if (FShuffleSeed != 0) std::shuffle(names.begin(), names.end(), std::mt19937(FShuffleSeed));
  return names;
}

const std::string& TMemoryScenarioFiles::Text(std::string_view APath) const {
  const auto found = FFiles.find(FoldCase(APath));
  if (found == FFiles.end()) throw EFileNotFoundException("Файл " + std::string(APath) + " не найден!");
  return found->second.second;
}

std::unique_ptr<TGameStream> TMemoryScenarioFiles::OpenIni(std::string_view APath) {
  return std::make_unique<TIniText>(Text(APath), FMissing);
}

std::vector<std::string> TMemoryScenarioFiles::IniSections(std::string_view APath) {
  return TIniText(Text(APath)).Sections();
}

void ScenarioFixture::SetUp() {
  // The language texts exist but hold nothing: every key reads "<key>".
  InitWorkWithIniFiles();
  while (TThread::CheckSynchronize(0)) {
  }
  TGlobal::SetErrorMessage([errors = FErrors](const std::string& AText) { errors->push_back(AText); });
}

void ScenarioFixture::TearDown() {
  while (TThread::CheckSynchronize(0)) {
  }
  TGlobal::SetHeadlessDefaults();
  DoneWorkWithIniFiles();
}

std::vector<std::string> ScenarioFixture::TakeErrors() {
  while (TThread::CheckSynchronize(0)) {
  }
  return std::exchange(*FErrors, {});
}
