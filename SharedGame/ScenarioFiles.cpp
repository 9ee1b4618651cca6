/*
 * Lists object files by bare name and opens ini files for the scenario loaders.
 */
#include "SharedGame/ScenarioFiles.h"

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"

std::vector<std::string> TActiveScenarioFiles::ListObjects(std::string_view AFolder) {
  std::vector<std::string> paths;
  FM->GetFilesInDir(AFolder, "*.ini", ftFiles, paths);
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) {
    // Without a backslash the whole path is the name.
    const std::size_t slash = path.find_last_of('\\');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts four characters: "Events\Rain.ini" becomes "Rain".
    names.push_back(name.substr(0, name.size() - 4));  // the mask leaves only "*.ini"
  }
  return names;
}

std::unique_ptr<TGameStream> TActiveScenarioFiles::OpenIni(std::string_view APath) {
  return std::make_unique<TIniReader>(std::string(APath));
}

std::vector<std::string> TActiveScenarioFiles::IniSections(std::string_view APath) {
  // The reader lives only for this call; the names are returned by value.
  return TIniReader(std::string(APath)).GetBlocksList();
}
