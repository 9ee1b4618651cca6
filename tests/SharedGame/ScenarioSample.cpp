/*
 * Keeps a scenario as a map from folded path to text, lets callers edit it, and loads it through a
 * real file manager. AddSample fills the map from disk, while key edits rewrite a file's whole
 * text with EditIniText and store it again through Add. Paths given by callers go through Member
 * first, so one file has one key however it was named. Load points the global FM at a temporary
 * manager for the length of the call, so two loads must not overlap.
 */
#include "tests/SharedGame/ScenarioSample.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ScenarioSources.h"
#include "core/StrUtils.h"
#include "tests/FileManagerUtils/TestAddOn.h"

namespace fs = std::filesystem;

namespace {

// The source folder: TV_SOURCE_DIR, or the nearest folder above the working one with "data".
fs::path SampleSourceDir() {
  if (const char* dir = std::getenv("TV_SOURCE_DIR")) return dir;
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "data" / "maps")) return dir;
    // The root folder is its own parent, so without this break the loop would never end.
    if (dir == dir.parent_path()) break;
  }
  return ".";
}

}  // namespace

namespace {

constexpr std::string_view kActive = ":active:\\";

// The path below ":active:\", folded.
std::string Member(std::string_view APath) {
  // The prefix is optional and is compared before folding: ":active:\settings.ini" and
  // "settings.ini" give the same key.
  if (APath.starts_with(kActive)) APath.remove_prefix(kActive.size());
  return FoldCase(APath);
}

// The global file manager over an empty folder with the files mounted at ":active:\", for one
// scope.
class TMountedFiles {
public:
  explicit TMountedFiles(const std::map<std::string, std::string>& AFiles)
      : FManager(EmptyRoot()) {
    FM = &FManager;
    FManager.ConnectAddOnAs(TTestAddOn::Make(AFiles), std::string(kActive));
  }
  ~TMountedFiles() {
    // This body runs before FManager is destroyed, so FM never points at a dead manager. The cache
    // goes too, because all samples mount at the same paths and text kept from one could be served
    // to the next.
    FM = nullptr;
    ClearCache();
  }

private:
  static std::string EmptyRoot() {
    const fs::path root = fs::temp_directory_path() / "tessvar-scenario-sample";
    fs::create_directories(root);
    return root.string();
  }
  TFileManager FManager;
};

}  // namespace

std::string EditIniText(std::string_view AText, std::string_view ASection, std::string_view AKey,
                        const std::optional<std::string>& AValue) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(AText)};
  for (std::string line; std::getline(in, line);) {
    // CRLF input loses its \r here, so the result has plain \n endings, with one after the last
    // line even if AText had none.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const auto isSection = [](const std::string& L) { return !Trim(L).empty() && Trim(L).front() == '['; };
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size() && at == lines.size(); ++i)
    if (SameText(Trim(lines[i]), "[" + std::string(ASection) + "]")) at = i;
  if (at == lines.size()) {
    lines.push_back("[" + std::string(ASection) + "]");
    at = lines.size() - 1;
  }
  std::size_t end = at + 1;
  while (end < lines.size() && !isSection(lines[end])) ++end;
  // key == end means "not found", and end is also where a new key goes: after the section's last
  // line. With "[A]", "x=1", "[B]" and a new key y in A, at is 0 and end is 2, so y lands just
  // before "[B]".
  std::size_t key = end;
  for (std::size_t i = at + 1; i < end && key == end; ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq != std::string::npos && SameText(Trim(lines[i].substr(0, eq)), AKey)) key = i;
  }
  const auto where = lines.begin() + static_cast<std::ptrdiff_t>(key);
  // A present but empty AValue is not a removal: it writes the key with nothing after the "=".
  if (!AValue) {
    if (key != end) lines.erase(where);
  } else if (key != end) {
    *where = std::string(AKey) + "=" + *AValue;
  } else {
    lines.insert(where, std::string(AKey) + "=" + *AValue);
  }
  std::string result;
  for (const std::string& line : lines) result += line + "\n";
  return result;
}

void TScenarioSample::AddSample(const std::string& ASample) {
  const fs::path data = SampleSourceDir() / "data";
  const auto addFolder = [&](const fs::path& AFolder, const std::string& APrefix) {
    for (const auto& entry : fs::recursive_directory_iterator(AFolder)) {
      if (!entry.is_regular_file()) continue;
      std::string relative = fs::relative(entry.path(), AFolder).string();
      // Keys use backslashes on each platform, as the mounted paths do.
      std::replace(relative.begin(), relative.end(), '/', '\\');
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      Add(APrefix + relative, bytes.str());
    }
  };
  // The sample's own files must come first: the map folder is named by the "Map=" line of the
  // settings.ini added here, and Text throws if there is none.
  addFolder(data / "campanings" / ASample, "");
  const std::string text = Text("settings.ini");
  std::string map;
  for (const std::string& line : SplitString(text, "\n"))
    if (StartsText("Map=", Trim(line))) map = Trim(line).substr(4);
  addFolder(data / "maps" / map, "map\\");
}

void TScenarioSample::Add(const std::string& APath, std::string AText) { FFiles[Member(APath)] = std::move(AText); }

void TScenarioSample::Remove(const std::string& APath) { FFiles.erase(Member(APath)); }

bool TScenarioSample::FileExists(const std::string& APath) const { return FFiles.contains(Member(APath)); }

// The reference points into FFiles, so a later Add to the same path changes what it shows and a
// Remove leaves it dangling.
const std::string& TScenarioSample::Text(const std::string& APath) const {
  const auto found = FFiles.find(Member(APath));
  if (found == FFiles.end()) throw EFileNotFoundException("Файл " + APath + " не найден!");
  return found->second;
}

void TScenarioSample::SetKey(const std::string& APath, std::string_view ASection, std::string_view AKey,
                             const std::string& AValue) {
  // A file not yet in the sample starts as empty text, so setting a key can create it. DeleteKey
  // instead throws for such a file.
  Add(APath, EditIniText(FileExists(APath) ? Text(APath) : std::string(), ASection, AKey, AValue));
}

void TScenarioSample::DeleteKey(const std::string& APath, std::string_view ASection, std::string_view AKey) {
  Add(APath, EditIniText(Text(APath), ASection, AKey, std::nullopt));
}

std::vector<std::string> TScenarioSample::ListObjects(const std::string& APath) const {
  // The trailing backslash keeps a folder such as "map\objects2" out of "map\objects". For
  // "map\objects\a.ini" the prefix is 12 characters of 17, and dropping 4 more for ".ini" leaves
  // "a". Names come out folded and in map order.
  const std::string prefix = Member(APath) + "\\";
  std::vector<std::string> names;
  for (const auto& [member, text] : FFiles)
    if (member.starts_with(prefix) && member.ends_with(".ini") && member.find('\\', prefix.size()) == std::string::npos)
      names.push_back(member.substr(prefix.size(), member.size() - prefix.size() - 4));
  return names;
}

std::unique_ptr<TScenarioInfo> TScenarioSample::Load(bool AStoryEvents, bool ARandomEvents) const {
  // Declared first so that it is destroyed last, after the readers and files that depend on FM.
  // When the caller receives the scenario, FM is already null.
  const TMountedFiles mounted(FFiles);
  TScenarioSettingsInfo constants;
  {
    TIniReader settings(":active:\\settings.ini");
    constants.Load(settings);
  }
  TScenarioSettings options;
  options.SetEnableStoryEvents(AStoryEvents);
  options.SetEnableRandomEvents(ARandomEvents);
  auto scenario = std::make_unique<TScenarioInfo>();
  TIniReader main(":active:\\main.ini");
  TFileManagerScenarioFiles files;
  scenario->Load(options, constants, main, files);
  return scenario;
}
