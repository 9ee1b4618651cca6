#pragma once
// Makes a chosen campaign and scenario the content of a virtual folder: mounts the scenario's
// folders, its map, their locale folders and the folder of a loaded save as layers of the
// file system, and reads the scenario constants.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileManagerUtils/UserFolders.h"

class TGameStream;
class TScenarioSettingsInfo;

class TCampaignController {
public:
  // The controller of AFolder (":active:" for the engine's), with no scenario chosen.
  explicit TCampaignController(std::string AFolder);
  TCampaignController(const TCampaignController&) = delete;
  TCampaignController& operator=(const TCampaignController&) = delete;
  ~TCampaignController();

  // Makes the scenario the folder's content; an empty campaign only undoes the last choice.
  // The language texts are reloaded in every case. Names that cannot be one folder name
  // raise EGameDataException; a choice that fails leaves nothing mounted and no names
  // remembered, so the next choice starts clean.
  void SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName);
  // Writes "CampaningName" and "ScenarioName" into the current block.
  void SaveScenario(TGameStream& AWriter) const;

  // The planned connections of the scenario's folders, of the map, and of a locale.
  TFolderConnections ConnectScenario(bool ARealoadAddOn) const;
  TFolderConnections GetMap(bool ARealoadAddOn);
  TFolderConnections FindLocale(const std::string& AFolder, const std::string& ADefault,
                                const TFolderConnections& AScenarioFolders) const;

  // Null while no scenario is chosen.
  const TScenarioSettingsInfo* ScenarioSettings() const { return FScenarioSettings.get(); }
  const std::string& LastCampaingName() const { return FLastCampaingName; }
  const std::string& LastScenarioName() const { return FLastScenarioName; }
  const std::string& Folder() const { return FFolder; }
  // Every connection made, in connection order.
  const TFolderConnections& ConnectedList() const { return FConnectedList; }

private:
  void Choose();
  void Undo();

  std::string FLastCampaingName;
  std::string FLastScenarioName;
  std::string FFolder;
  std::unique_ptr<TScenarioSettingsInfo> FScenarioSettings;
  TFolderConnections FConnectedList;
  TAddOnRef MapAddon;  // the map's archive, when it comes from a zip file
};
