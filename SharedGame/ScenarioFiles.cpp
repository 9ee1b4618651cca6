#include "SharedGame/ScenarioFiles.h"

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "services/core/StrUtils.h"
#include "services/core/Streams.h"

std::vector<std::string> TFileManagerScenarioFiles::ListObjects(std::string_view AFolder) {
  std::vector<std::string> files;
  FM->GetFilesInDir(AFolder, "*.ini", ftFiles, files);
  std::vector<std::string> names;
  for (const std::string& file : files) {
    std::string_view name = file;
    name = name.substr(name.rfind('\\') + 1);
    names.emplace_back(name.substr(0, name.size() - 4));
  }
  return names;
}

std::unique_ptr<TGameStream> TFileManagerScenarioFiles::OpenIni(std::string_view APath) {
  return std::make_unique<TIniReader>(std::string(APath));
}

std::vector<std::string> TFileManagerScenarioFiles::IniSections(std::string_view APath) {
  return WithIniFile(APath, true, [](TCachedMemIniFile& AFile) { return AFile.ReadSections(); });
}

bool TFileManagerScenarioFiles::FileExists(std::string_view APath) { return FM->FileExists(APath); }

std::unique_ptr<TStream> TFileManagerScenarioFiles::OpenFile(std::string_view APath) {
  if (!FM->FileExists(APath)) return nullptr;
  return FM->GetFileStream(APath, {});
}
