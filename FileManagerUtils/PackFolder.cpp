/*
 * Zips the visible regular files of one folder in sorted name order, reading the disk through
 * std::filesystem and TFileStream. PackMapFiles turns the value of "/pack" into an absolute folder
 * path and hands it to PackFolder. PackFolder collects and checks the names before it opens the
 * replacing file, so a bad name fails before output begins.
 */
#include "FileManagerUtils/PackFolder.h"

#include <algorithm>
#include <filesystem>

#include "FileManagerUtils/CommandLine.h"
#include "platform/ReplacingFile.h"
#include "platform/ZipArchive.h"
#include "core/Streams.h"
#include "core/StrUtils.h"

namespace fs = std::filesystem;

void PackFolder(const std::string& AFolderName, const std::string& APackedName) {
  // Paths of the operating system, spelt exactly: read the disk itself, not the cache of the
  // file system's real files.
  std::error_code error;
  if (!fs::is_directory(AFolderName, error)) throw EDirectoryNotFoundException("Folder not found: " + AFolderName);
  std::vector<std::string> files;
  // With an error code the iterator does not throw: the loop also stops on an error, and the check
  // after it keeps a half-read folder from being packed as a whole one.
  for (fs::directory_iterator it(AFolderName, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (!name.starts_with('.') && it->is_regular_file(kind)) files.push_back(name);
  }
  if (error) throw EInOutError("Cannot read folder \"" + AFolderName + "\". " + error.message());
  std::sort(files.begin(), files.end());
  for (const std::string& name : files)
    if (!IsValidUTF8(name)) throw EZipException("File name is not UTF-8: " + SanitizeUTF8(name));

  TReplacingFile replacing(APackedName);
  {
    // The inner scope ends the writer and then the stream before Commit runs.
    const std::unique_ptr<TFileStream> output = replacing.OpenStream();
    TZipWriter writer(*output);
    for (const std::string& name : files) {
      const std::string path = (fs::path(AFolderName) / name).string();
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
  // With "/home/u" as the current folder, "a/../maps/" becomes "/home/u/maps/", then
  // "/home/u/maps" once the slash is cut, and the archive is "/home/u/maps.zip".
  std::string folder = fs::absolute(value, error).lexically_normal().string();
  if (error) return false;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/" || !fs::is_directory(folder, error)) return false;
  PackFolder(folder, folder + ".zip");
  return true;
}
