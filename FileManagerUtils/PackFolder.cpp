#include "FileManagerUtils/PackFolder.h"

#include <filesystem>

#include "FileManagerUtils/CommandLine.h"
#include "platform/RealFiles.h"
#include "platform/ReplacingFile.h"
#include "platform/ZipArchive.h"
#include "services/core/Streams.h"
#include "services/core/StrUtils.h"

void PackFolder(const std::string& AFolderName, const std::string& APackedName) {
  const std::string folder = ResolveRealPath(AFolderName);
  if (!RealDirectoryExists(folder)) throw EDirectoryNotFoundException("Folder not found: " + AFolderName);
  std::vector<std::string> files;
  for (const TRealDirEntry& entry : ListRealDirectory(folder))
    if (!entry.IsFolder) files.push_back(entry.Name);
  for (const std::string& name : files)
    if (!IsValidUTF8(name)) throw EZipException("File name is not UTF-8: " + SanitizeUTF8(name));

  TReplacingFile replacing(APackedName);
  {
    const std::unique_ptr<TFileStream> output = replacing.OpenStream();
    TZipWriter writer(*output);
    for (const std::string& name : files) {
      const std::string path = folder + "/" + name;
      const std::int64_t size = TFileStream(path, TFileMode::fmOpenRead).GetSize();
      writer.Add(name, size, [path]() -> std::unique_ptr<TStream> { return std::make_unique<TFileStream>(path, TFileMode::fmOpenRead); });
    }
    writer.Close();
  }
  replacing.Commit();
}

bool PackMapFiles() {
  std::string value;
  if (!TryGetParam("/pack", value) || value.empty()) return false;
  std::error_code error;
  std::string folder = std::filesystem::absolute(value, error).lexically_normal().string();
  if (error) return false;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/" || !std::filesystem::is_directory(folder, error)) return false;
  PackFolder(folder, folder + ".zip");
  return true;
}
