/*
 * Builds a scenario folder on disk, edits it key by key and loads it through a mounted file
 * manager. A test picks the sample first, changes files below the root next and loads last,
 * because the mount takes place once and stays until TearDown. The constants, the settings and the
 * loaded scenario are kept in the fixture, so the reference Load returns stays good until the next
 * load or TearDown.
 */
#include "tests/SharedGame/ScenarioFolderFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/ScenarioConstants.h"
#include "services/Global.h"
#include "core/StrUtils.h"

namespace fs = std::filesystem;

void ScenarioFolderTest::SetUp() {
  FRoot = FDir.Path() / "data";
  InitWorkWithIniFiles();
  TGlobal::SetErrorMessage([this](const std::string& AText) { FErrors.push_back(AText); });
}

void ScenarioFolderTest::TearDown() {
  // The scenario goes before the manager and the ini support through which it was read.
  FScenario.reset();
  FMounted = false;
  FM = nullptr;
  FManager.reset();
  DoneWorkWithIniFiles();
  TGlobal::SetHeadlessDefaults();
}

fs::path ScenarioFolderTest::DataRoot() const { return FRoot; }

void ScenarioFolderTest::UseSample(const std::string& ASample, bool AInPlace) {
  const fs::path data = SourceDir() / "data";
  // "jorv/ferrocove" gives the scenario "ferrocove" and the map "ferro"; a name other than
  // "vurnbasin" takes that map too.
  const std::string scenario = ASample.substr(ASample.find('/') + 1);
  FMapName = scenario == "vurnbasin" ? "vurn" : "ferro";
  // In place the root is the bundled folder itself, so Write, SetKey and Remove would change the
  // bundled files: such a test must only read.
  if (AInPlace) {
    FRoot = data;
    FCampaign = ASample.substr(0, ASample.find('/'));
    FScenarioName = scenario;
    return;
  }
  const auto copy = [](const fs::path& AFrom, const fs::path& ATo) {
    fs::create_directories(ATo);
    fs::copy(AFrom, ATo, fs::copy_options::recursive);
  };
  // The copy lands where Scenario() points and where the default campaign and scenario names
  // mount.
  copy(data / "campanings" / ASample, FRoot / "campanings" / "test" / "alpha");
  copy(data / "maps" / FMapName, FRoot / "maps" / FMapName);
  copy(data / "locale" / "enus", FRoot / "locale" / "enus");
}

void ScenarioFolderTest::Write(const std::string& ARelative, const std::string& AText) {
  const fs::path path = FRoot / ARelative;
  fs::create_directories(path.parent_path());
  // Binary mode keeps the line ends exactly as SetKey builds them.
  std::ofstream(path, std::ios::binary) << AText;
}

void ScenarioFolderTest::Remove(const std::string& ARelative) { fs::remove_all(FRoot / ARelative); }

// Works on plain lines, so comments and other keys keep their place. A key found in the section is
// replaced or erased there, and a new one goes in at the section's end.
void ScenarioFolderTest::SetKey(const std::string& ARelative, const std::string& ASection, const std::string& AKey,
                                const std::string& AValue, bool ADelete) {
  std::ifstream in(FRoot / ARelative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    // The old carriage return is cut, or the rewrite below would double it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const auto isSection = [](const std::string& L) { return !L.empty() && L.front() == '['; };
  // The line count stands for "not found". The search runs to the end, so of two sections with one
  // name the last is edited.
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (SameText(Trim(lines[i]), "[" + ASection + "]")) at = i;
  if (at == lines.size()) {
    lines.push_back("[" + ASection + "]");
    at = lines.size() - 1;
  }
  std::size_t end = at + 1;
  while (end < lines.size() && !isSection(lines[end])) ++end;
  bool done = false;
  // Stops at the first match, which also matters after an erase, when "end" no longer fits the
  // shorter list.
  for (std::size_t i = at + 1; i < end && !done; ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq != std::string::npos && SameText(Trim(lines[i].substr(0, eq)), AKey)) {
      if (ADelete)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      else
        lines[i] = AKey + "=" + AValue;
      done = true;
    }
  }
  if (!done && !ADelete) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), AKey + "=" + AValue);
  std::string result;
  for (const std::string& line : lines) result += line + "\r\n";
  Write(ARelative, result);
}

TFileManager& ScenarioFolderTest::Manager() {
  if (!FManager) {
    FManager = std::make_unique<TFileManager>(FRoot.string());
    FM = FManager.get();
    // The engine texts are connected before the messages are first read.
    FManager->ConnectDirectoryAs("locale\\enus", ":active:\\defloc\\");
    TEngineSettings::InitMessages();
  }
  return *FManager;
}

void ScenarioFolderTest::Mount() {
  if (FMounted) return;
  FMounted = true;
  const std::string scenario = "campanings\\" + FCampaign + "\\" + FScenarioName;
  const std::string map = "maps\\" + FMapName;
  Manager().ConnectDirectoryAs(map, ":active:\\map");
  Manager().ConnectDirectoryAs(scenario, ":active:\\");
  Manager().ConnectDirectoryAs(map + "\\locale\\enus", ":active:\\loc\\");
  Manager().ConnectDirectoryAs(scenario + "\\locale\\enus", ":active:\\loc\\");
  // The map's and the scenario's texts joined after the first reading, so the messages are read
  // again.
  TEngineSettings::ReloadMessages();
}

TScenarioInfo& ScenarioFolderTest::Load(bool AStoryEvents, bool ARandomEvents) {
  Mount();
  FConstants = std::make_unique<TScenarioSettingsInfo>();
  {
    // The inner block closes this reader before "main.ini" is opened.
    TIniReader settings(":active:\\settings.ini");
    FConstants->Load(settings);
  }
  const TScenarioSettingsInfo& constants = *FConstants;
  FSettings = std::make_unique<TScenarioSettings>();
  FSettings->SetEnableStoryEvents(AStoryEvents);
  FSettings->SetEnableRandomEvents(ARandomEvents);
  FScenario = std::make_unique<TScenarioInfo>();
  TIniReader main(":active:\\main.ini");
  TFileManagerScenarioFiles files;
  FScenario->Load(*FSettings, constants, main, files);
  return *FScenario;
}

std::vector<std::string> ScenarioFolderTest::TakeErrors() { return std::exchange(FErrors, {}); }

// Leaves the list as it is, unlike TakeErrors.
bool ScenarioFolderTest::Reported(const std::string& AText) {
  return std::find(FErrors.begin(), FErrors.end(), AText) != FErrors.end();
}
