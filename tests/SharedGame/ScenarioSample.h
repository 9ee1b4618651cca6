#pragma once
// A whole scenario in memory: the files of a bundled sample scenario and its map under
// ":active:", changed file by file or key by key by each test, and loaded the way a game
// loads it: mounted as an archive at ":active:\" of a file manager and read through the ini
// cache and readers.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "SharedGame/ScenarioInfo.h"

// AText with key AKey of section ASection set to AValue (the section and key added when
// missing), or removed when AValue is empty.
std::string EditIniText(std::string_view AText, std::string_view ASection, std::string_view AKey,
                        const std::optional<std::string>& AValue);

class TScenarioSample {
public:
  // The sample's files ("jorv/vurnbasin") under ":active:\" and its map's under ":active:\map\".
  void AddSample(const std::string& ASample);
  // Files by their path under ":active:\".
  void Add(const std::string& APath, std::string AText);
  void Remove(const std::string& APath);
  bool FileExists(const std::string& APath) const;
  const std::string& Text(const std::string& APath) const;
  void SetKey(const std::string& APath, std::string_view ASection, std::string_view AKey, const std::string& AValue);
  void DeleteKey(const std::string& APath, std::string_view ASection, std::string_view AKey);
  // Every file: its folded path below ":active:\" and its content.
  const std::map<std::string, std::string>& Files() const { return FFiles; }
  // Identifiers of the "*.ini" files directly in the folder APath.
  std::vector<std::string> ListObjects(const std::string& APath) const;

  // Mounts the files, reads the constants and loads the scenario with story and random events
  // as given; the global file manager is gone again afterwards (the ini cache emptied).
  std::unique_ptr<TScenarioInfo> Load(bool AStoryEvents, bool ARandomEvents) const;

private:
  std::map<std::string, std::string> FFiles;  // folded path below ":active:\" -> content
};
