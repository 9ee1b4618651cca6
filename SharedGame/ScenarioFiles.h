#pragma once
// The scenario files as the file manager shows them: ini readers on virtual paths, folder
// listings of "*.ini" and the raw area bitmap.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/ScenarioInfo.h"

class TFileManagerScenarioFiles : public IScenarioSources {
public:
  std::vector<std::string> ListObjects(std::string_view AFolder) override;
  std::unique_ptr<TGameStream> OpenIni(std::string_view APath) override;
  std::vector<std::string> IniSections(std::string_view APath) override;
  bool FileExists(std::string_view APath) override;
  std::unique_ptr<TStream> OpenFile(std::string_view APath) override;
};
