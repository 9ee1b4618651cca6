/*
 * Switches a virtual folder from one scenario to another by connecting and disconnecting layers.
 * SetCampaign checks the names, has Undo remove the old layers and has Choose connect the new
 * ones. Choose needs the scenario connected once just to read its settings, because these name the
 * map, whose layers must be connected first in the final order. FConnectedList follows the steps
 * so that Undo knows what to disconnect.
 */
#include "SharedGame/CampaignController.h"

#include <algorithm>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/ZipAddOn.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

void Append(TFolderConnections& ATo, const TFolderConnections& AFrom) { ATo.insert(ATo.end(), AFrom.begin(), AFrom.end()); }

std::string LastName(std::string_view APath) {
  while (!APath.empty() && APath.back() == '\\') APath.remove_suffix(1);
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  // "x\locale\enUs\" gives "enUs".
  return std::string(APath.substr(APath.rfind('\\') + 1));
}

}  // namespace

TCampaignController::TCampaignController(std::string AFolder) : FFolder(std::move(AFolder)) {}

TCampaignController::~TCampaignController() = default;

TFolderConnections TCampaignController::ConnectScenario(bool ARealoadAddOn) const {
  TFolderConnections plan{
      TFolderConnectionInfo::Create("campanings\\" + FLastCampaingName + "\\" + FLastScenarioName, FFolder + "\\")};
  // Scenarios of any campaign but "mods" get a second layer from the user's mods directory, found
  // by scenario name alone.
  if (FLastCampaingName != "mods")
    plan.push_back(TFolderConnectionInfo::Create(TFU::UserModsDirectory() + FLastScenarioName, FFolder + "\\"));
  return plan;
}

TFolderConnections TCampaignController::GetMap(bool ARealoadAddOn) {
  // The conditional yields a temporary string, which this reference keeps alive until the function
  // returns.
  const std::string& map = FScenarioSettings ? FScenarioSettings->Map() : std::string();
  if (map.empty()) return {};
  CheckConfinedName(map);
  TFolderConnections plan{TFolderConnectionInfo::Create("maps\\" + map, FFolder + "\\map")};
  const std::string archive = "maps\\" + map + ".zip";
  // With ARealoadAddOn false, an archive opened by an earlier call is planned again instead of
  // being reopened.
  if (ARealoadAddOn && FM->FileExists(archive)) MapAddon = TZipAsAddon::Create(archive);
  if (MapAddon) plan.push_back(TFolderConnectionInfo::Create(MapAddon, FFolder + "\\map"));
  return plan;
}

TFolderConnections TCampaignController::FindLocale(const std::string& AFolder, const std::string& ADefault,
                                                    const TFolderConnections& AScenarioFolders) const {
  // The default comes from the scenario's or the map's settings: a folder name, never a path.
  CheckConfinedName(ADefault);
  std::vector<std::string> folders;
  // The listing goes through the virtual folder, so the scenario or map layers must already be
  // connected when this is called.
  FM->GetFilesInDir(FFolder + AFolder + "\\locale\\", "*", ftFolders, folders);
  for (std::string& folder : folders) folder = LastName(folder);
  const std::string user = TFU::Localization().Name;
  std::string locale = ADefault;
  // The user's own locale wins, then the first folder sharing its first two letters, then the
  // default. For user "enGB" and folders "ruRu" and "enUs" the result is "enUs".
  if (std::any_of(folders.begin(), folders.end(), [&](const std::string& F) { return SameText(F, user); })) {
    locale = user;
  } else {
    const auto prefix = [](const std::string& AName) { return AName.substr(0, std::min<std::size_t>(2, AName.size())); };
    const auto similar = std::find_if(folders.begin(), folders.end(), [&](const std::string& F) {
      return !user.empty() && F.size() >= 2 && SameText(prefix(F), prefix(user));
    });
    if (similar != folders.end()) locale = *similar;
  }
  TFolderConnections plan;
  for (const TFolderConnectionInfo& source : AScenarioFolders) {
    // An archive's locale is addressed through the virtual folder where the archive is connected;
    // a plain folder's locale is addressed directly below its own path.
    const TFolderConnectionInfo from =
        source.AddOn ? TFolderConnectionInfo::Create(FFolder + AFolder + "\\locale\\" + locale, FFolder)
                     : TFolderConnectionInfo::Create(source.OldFolder + "\\locale\\" + locale, FFolder);
    Append(plan, TLocalizationData::GetConnectionsByFolderInfo(from, false));
  }
  return plan;
}

void TCampaignController::SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) {
  // The same choice is the same spelling: another spelling connects the layers again.
  if (ACampaignName != FLastCampaingName || AScenarioName != FLastScenarioName) {
    // The names come from menus, saves and network hosts: each must stay one folder name.
    // A refused name leaves the last choice as it was.
    if (!ACampaignName.empty()) CheckConfinedName(ACampaignName);
    // A scenario name kept without a campaign still plans paths (ConnectScenario).
    if (!ACampaignName.empty() || !AScenarioName.empty()) CheckConfinedName(AScenarioName);
    // Undo also clears the remembered names, so the new ones may only be stored after it.
    Undo();
    // Remembered also without a campaign: the pair is the key peers compare.
    FLastCampaingName = ACampaignName;
    FLastScenarioName = AScenarioName;
    if (!ACampaignName.empty()) {
      try {
        Choose();
      } catch (...) {
        Undo();
        throw;
      }
    }
  }
  TEngineSettings::ReloadMessages();
}

void TCampaignController::Choose() {
  const TFolderConnections scenario = ConnectScenario(true);
  TFolderConnectionInfo::DoConnectAll(scenario);
  // Recorded at once, so that Undo can disconnect these layers if reading the settings throws.
  FConnectedList = scenario;
  FScenarioSettings = std::make_unique<TScenarioSettingsInfo>();
  {
    // The inner scope destroys the reader before the layers below it are disconnected.
    TIniReader reader(FFolder + "\\settings.ini");
    FScenarioSettings->Load(reader);
  }
  ClearCache();
  const TFolderConnections map = GetMap(true);
  // The scenario is taken out and connected again after the map, which puts its layers behind the
  // map's in connection order.
  TFolderConnectionInfo::DoDisconnectAll(scenario);
  FConnectedList.clear();
  TFolderConnectionInfo::DoConnectAll(map);
  FConnectedList = map;
  TFolderConnectionInfo::DoConnectAll(scenario);
  Append(FConnectedList, scenario);

  TFolderConnections last;
  // Without a map there is no map settings file to read the map's locale from.
  if (!map.empty()) {
    const std::string mapLocale =
        ReadSettingsStrWithDefault(FFolder + "\\map\\Settings.ini", "Main", "DefaultLocale", "ruRu");
    last = FindLocale("\\map", mapLocale, map);
  }
  // The last group keeps a fixed order: map locale, scenario locale, then the folder of the
  // current save.
  Append(last, FindLocale("", FScenarioSettings->DefaultLocale(), scenario));
  last.push_back(TFolderConnectionInfo::Create(TFU::UserGameDirectory() + ":currentSave", FFolder + "\\"));
  TFolderConnectionInfo::DoConnectAll(last);
  Append(FConnectedList, last);
}

void TCampaignController::Undo() {
  FScenarioSettings.reset();
  ClearCache();
  // The list is moved out and emptied before disconnecting, so an exception there cannot leave old
  // entries for the next Undo.
  const TFolderConnections connected = std::move(FConnectedList);
  FConnectedList.clear();
  FLastCampaingName.clear();
  FLastScenarioName.clear();
  MapAddon = nullptr;
  TFolderConnectionInfo::DoDisconnectAll(connected);
}

void TCampaignController::SaveScenario(TGameStream& AWriter) const {
  AWriter.WriteValue("CampaningName", FLastCampaingName);
  AWriter.WriteValue("ScenarioName", FLastScenarioName);
}
