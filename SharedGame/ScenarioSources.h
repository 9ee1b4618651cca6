#pragma once
// The scenario's files as the whole load reads them through the file manager: the loaders'
// ini files and folders, and the raw area bitmap and the test for a file.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/ScenarioFiles.h"
#include "SharedGame/ScenarioInfo.h"

class TFileManagerScenarioFiles : public IScenarioSources {
public:
  std::vector<std::string> ListObjects(std::string_view AFolder) override { return FFiles.ListObjects(AFolder); }
  std::unique_ptr<TGameStream> OpenIni(std::string_view APath) override { return FFiles.OpenIni(APath); }
  std::vector<std::string> IniSections(std::string_view APath) override { return FFiles.IniSections(APath); }
  bool FileExists(std::string_view APath) override;
  std::unique_ptr<TStream> OpenFile(std::string_view APath) override;

private:
  TActiveScenarioFiles FFiles;
};
