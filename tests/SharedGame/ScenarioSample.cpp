#include "tests/SharedGame/ScenarioSample.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "services/core/Streams.h"
#include "services/core/StrUtils.h"
#include "tests/SharedGame/IniText.h"

namespace fs = std::filesystem;

namespace {

// The source folder: TV_SOURCE_DIR, or the nearest folder above the working one with "data".
fs::path SampleSourceDir() {
  if (const char* dir = std::getenv("TV_SOURCE_DIR")) return dir;
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "data" / "maps")) return dir;
    if (dir == dir.parent_path()) break;
  }
  return ".";
}

}  // namespace

std::vector<std::string> ListIniObjects(const TMemoryFiles& AFiles, std::string_view AFolder) {
  const std::string prefix = FoldCase(AFolder) + "\\";
  std::vector<std::string> names;
  for (const auto& [folded, file] : AFiles) {
    if (!folded.starts_with(prefix) || !folded.ends_with(".ini")) continue;
    const std::string rest = file.first.substr(prefix.size());
    if (rest.find('\\') == std::string::npos) names.push_back(rest.substr(0, rest.size() - 4));
  }
  return names;
}

std::string EditIniText(std::string_view AText, std::string_view ASection, std::string_view AKey,
                        const std::optional<std::string>& AValue) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(AText)};
  for (std::string line; std::getline(in, line);) {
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
  std::size_t key = end;
  for (std::size_t i = at + 1; i < end && key == end; ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq != std::string::npos && SameText(Trim(lines[i].substr(0, eq)), AKey)) key = i;
  }
  const auto where = lines.begin() + static_cast<std::ptrdiff_t>(key);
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
  const auto addFolder = [&](const fs::path& AFolder, const std::string& AVirtual) {
    for (const auto& entry : fs::recursive_directory_iterator(AFolder)) {
      if (!entry.is_regular_file()) continue;
      std::string relative = fs::relative(entry.path(), AFolder).string();
      std::replace(relative.begin(), relative.end(), '/', '\\');
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      Add(AVirtual + relative, bytes.str());
    }
  };
  addFolder(data / "campanings" / ASample, ":active:\\");
  TScenarioSettingsInfo constants;
  TIniText settings(Text(":active:\\settings.ini"));
  constants.Load(settings);
  addFolder(data / "maps" / constants.Map(), ":active:\\map\\");
}

void TScenarioSample::SetKey(const std::string& APath, std::string_view ASection, std::string_view AKey,
                             const std::string& AValue) {
  Add(APath, EditIniText(FileExists(APath) ? Text(APath) : std::string(), ASection, AKey, AValue));
}

void TScenarioSample::DeleteKey(const std::string& APath, std::string_view ASection, std::string_view AKey) {
  Add(APath, EditIniText(Text(APath), ASection, AKey, std::nullopt));
}

const std::string& TScenarioSample::Text(std::string_view APath) const {
  const auto found = FFiles.find(FoldCase(APath));
  if (found == FFiles.end()) throw EFileNotFoundException("Файл " + std::string(APath) + " не найден!");
  return found->second.second;
}

std::vector<std::string> TScenarioSample::ListObjects(std::string_view AFolder) {
  return ListIniObjects(FFiles, AFolder);
}

std::unique_ptr<TGameStream> TScenarioSample::OpenIni(std::string_view APath) {
  return std::make_unique<TIniText>(Text(APath), FMissing);
}

std::vector<std::string> TScenarioSample::IniSections(std::string_view APath) { return TIniText(Text(APath)).Sections(); }

std::unique_ptr<TStream> TScenarioSample::OpenFile(std::string_view APath) {
  if (!FileExists(APath)) return nullptr;
  auto stream = std::make_unique<TMemoryStream>();
  const std::string& bytes = Text(APath);
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::unique_ptr<TScenarioInfo> TScenarioSample::Load(bool AStoryEvents, bool ARandomEvents) {
  TScenarioSettingsInfo constants;
  TIniText settings(Text(":active:\\settings.ini"));
  constants.Load(settings);
  TScenarioSettings options;
  options.SetEnableStoryEvents(AStoryEvents);
  options.SetEnableRandomEvents(ARandomEvents);
  auto scenario = std::make_unique<TScenarioInfo>();
  TIniText main(Text(":active:\\main.ini"));
  scenario->Load(options, constants, main, *this);
  return scenario;
}
