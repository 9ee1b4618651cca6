#pragma once
// A whole scenario in memory: the files of a bundled sample scenario and its map under
// ":active:", changed file by file or key by key by each test, and a loader that reads it
// the way a game does.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "services/core/StrUtils.h"

// Files by folded virtual path: the path as written and the content.
using TMemoryFiles = std::map<std::string, std::pair<std::string, std::string>>;
// Identifiers of the "*.ini" files directly in AFolder, in path order.
std::vector<std::string> ListIniObjects(const TMemoryFiles& AFiles, std::string_view AFolder);

// AText with key AKey of section ASection set to AValue (the section and key added when
// missing), or removed when AValue is empty.
std::string EditIniText(std::string_view AText, std::string_view ASection, std::string_view AKey,
                        const std::optional<std::string>& AValue);

class TScenarioSample : public IScenarioSources {
public:
  // The sample's files ("jorv/vurnbasin") under ":active:\" and its map's under ":active:\map\".
  void AddSample(const std::string& ASample);
  void Add(const std::string& APath, std::string AText) { FFiles[FoldCase(APath)] = {APath, std::move(AText)}; }
  void Remove(const std::string& APath) { FFiles.erase(FoldCase(APath)); }
  void SetKey(const std::string& APath, std::string_view ASection, std::string_view AKey, const std::string& AValue);
  void DeleteKey(const std::string& APath, std::string_view ASection, std::string_view AKey);
  const std::string& Text(std::string_view APath) const;
  // Reads the constants and loads the scenario with story and random events as given.
  std::unique_ptr<TScenarioInfo> Load(bool AStoryEvents, bool ARandomEvents);
  // "[block]key" of every required value found missing, in order.
  const std::vector<std::string>& Missing() const { return *FMissing; }

  std::vector<std::string> ListObjects(std::string_view AFolder) override;
  std::unique_ptr<TGameStream> OpenIni(std::string_view APath) override;
  std::vector<std::string> IniSections(std::string_view APath) override;
  bool FileExists(std::string_view APath) override { return FFiles.contains(FoldCase(APath)); }
  std::unique_ptr<TStream> OpenFile(std::string_view APath) override;

private:
  TMemoryFiles FFiles;
  std::shared_ptr<std::vector<std::string>> FMissing = std::make_shared<std::vector<std::string>>();
};
