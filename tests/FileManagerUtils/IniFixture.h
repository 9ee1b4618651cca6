#pragma once
// The ini cache, the settings and the texts over a file manager in a temporary folder: the
// data root "Data", its folder "user" at "\:userData" and "default" at ":active:\". Errors
// sent to the error box are recorded.

#include <string>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniCache.h"
#include "services/Global.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"

class IniTest : public FileManagerTest {
protected:
  void SetUp() override {
    InitWorkWithIniFiles();
    TGlobal::SetErrorMessage([this](const std::string& AText) { FErrors.push_back(AText); });
  }
  void TearDown() override {
    Close();  // every cached file hears that its file is gone
    DoneWorkWithIniFiles();
    TGlobal::SetHeadlessDefaults();
    SetCachedFileWaitTimeout(5000);
  }
  // The standard layers, after the test laid its files.
  void Mount() {
    Manager().ConnectDirectoryAs("user", "\\:userData");
    Manager().ConnectDirectoryAs("default", ":active:\\");
  }
  std::string UserFile(const std::string& AName) { return FDir.ReadFile("Data/user/" + AName); }

  std::vector<std::string> FErrors;
};
