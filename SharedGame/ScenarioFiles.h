#pragma once
// The scenario's files as the loaders read them: object folders listed and ini files read
// through the file manager and the ini cache.

#include "SharedGame/ScenarioObjects.h"

class TActiveScenarioFiles : public IScenarioFiles {
public:
  std::vector<std::string> ListObjects(std::string_view AFolder) override;
  // A TIniReader on APath.
  std::unique_ptr<TGameStream> OpenIni(std::string_view APath) override;
  std::vector<std::string> IniSections(std::string_view APath) override;
};
