#pragma once
// The smaller sample scenario of the game-model tests, mounted as ":active:" for a whole fuzz
// run with its constants read, and the check that ends a run on a broken promise.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/ScenarioConstants.h"
#include "services/Global.h"
#include "core/Threads.h"
#include "tests/FileManagerUtils/TestAddOn.h"
#include "tests/SharedGame/ScenarioSample.h"

inline void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

struct TFuzzSample {
  std::unique_ptr<TFileManager> Manager;
  std::shared_ptr<TTestAddOn> Files;  // ":active:\", where a run puts its input too
  TScenarioSettingsInfo Constants;

  // The file manager's root is ARootName under the temporary folder.
  explicit TFuzzSample(const std::string& ARootName) {
    TThread::SetMainThread();
    InitWorkWithIniFiles();
    TGlobal::SetErrorMessage([](const std::string&) {});
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ARootName;
    std::filesystem::create_directories(root);
    TScenarioSample sample;
    sample.AddSample("jorv/ferrocove");
    Files = TTestAddOn::Make(sample.Files());
    Manager = std::make_unique<TFileManager>(root.string());
    FM = Manager.get();
    Manager->ConnectAddOnAs(Files, ":active:\\");
    TIniReader settings(":active:\\settings.ini");
    Constants.Load(settings);
  }
};
