#include "FileManagerUtils/ZipAddOn.h"

#include <algorithm>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "core/StreamAdapters.h"
#include "core/StrUtils.h"

namespace {

// Whether one segment of a member name can stand in a virtual path below the mount folder.
bool IsPlainSegment(std::string_view ASegment) {
  if (ASegment.empty() || ASegment == "." || ASegment == "..") return false;
  return std::none_of(ASegment.begin(), ASegment.end(), [](char AChar) {
    const auto code = static_cast<unsigned char>(AChar);
    return code < 0x20 || code == 0x7F || AChar == ':';
  });
}

// The stored name with "\" between segments (some tools store "\" already), without the
// trailing separator of a folder entry; false when it could leave the mount folder.
bool MemberNameOf(std::string_view AStored, std::string& AName) {
  if (!IsValidUTF8(AStored)) return false;
  AName.assign(AStored);
  std::replace(AName.begin(), AName.end(), '/', '\\');
  if (!AName.empty() && AName.back() == '\\') AName.pop_back();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = AName.find('\\', start);
    if (!IsPlainSegment(std::string_view(AName).substr(start, end - start))) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string Printable(std::string_view AName) {
  std::string text = SanitizeUTF8(AName);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

// --- directory ---

std::shared_ptr<const TZipDirectory> TZipDirectory::Read(TStream& AArchive, const TZipLimits& ALimits) {
  auto directory = std::make_shared<TZipDirectory>();
  if (AArchive.GetSize() == 0) return directory;
  for (TZipEntry& entry : ReadZipDirectory(AArchive, ALimits)) {
    std::string name;
    if (!MemberNameOf(entry.Name, name)) throw EZipException("Zip archive member name is not allowed: " + Printable(entry.Name));
    if (entry.IsDirectory()) continue;
    if (!directory->FByName.emplace(FoldPath(name), directory->FEntries.size()).second) continue;
    directory->FEntries.push_back(std::move(entry));
    directory->FNames.push_back(std::move(name));
  }
  return directory;
}

const TZipEntry* TZipDirectory::Find(std::string_view AName) const {
  const auto found = FByName.find(FoldPath(AName));
  return found == FByName.end() ? nullptr : &FEntries[found->second];
}

std::unique_ptr<TStream> OpenMemberStream(std::unique_ptr<TStream> AArchive, const TZipEntry& AEntry) {
  std::unique_ptr<TStream> member = OpenZipMember(*AArchive, AEntry);
  auto bounded = std::make_unique<TPartialStream>(member.get(), AEntry.Size, true);
  member.release();
  std::vector<std::unique_ptr<TStream>> owned;
  owned.push_back(std::move(AArchive));
  return std::make_unique<TStreamAgregator>(std::move(bounded), std::move(owned));
}

// --- the add-on ---

std::shared_ptr<TZipAsAddon> TZipAsAddon::Create(const std::string& AFileName) {
  std::shared_ptr<TZipAsAddon> addOn(new TZipAsAddon(AFileName));
  addOn->LoadStreamData();
  return addOn;
}

void TZipAsAddon::LoadStreamData() { ReadDirectory(GetArchiveStream()); }

std::unique_ptr<TStream> TZipAsAddon::GetArchiveStream() {
  TV_ASSERT(FM, "the file manager must exist");
  return FM->GetFileStream(FFileName, {soNeedReset, soNeedSize, soNeedSeekForward});
}

std::shared_ptr<const TZipDirectory> TZipAsAddon::Directory() const {
  std::lock_guard lock(FLock);
  return FDirectory;
}

void TZipAsAddon::ReadDirectory(std::unique_ptr<TStream> AArchive) {
  std::shared_ptr<const TZipDirectory> directory;
  try {
    directory = AArchive ? TZipDirectory::Read(*AArchive) : std::make_shared<TZipDirectory>();
  } catch (const EZipException& e) {
    RaiseArchiveError(e);
  }
  std::lock_guard lock(FLock);
  FDirectory = std::move(directory);
}

std::unique_ptr<TStream> TZipAsAddon::ReadMember(const TZipEntry& AEntry) {
  if (AEntry.Size == 0) return std::make_unique<TMemoryStream>();
  std::unique_ptr<TStream> archive = GetArchiveStream();
  if (!archive) throw EZipException("Archive \"" + FFileName + "\" is not found");
  try {
    return OpenMemberStream(std::move(archive), AEntry);
  } catch (const EZipException& e) {
    RaiseArchiveError(e);
  }
}

void TZipAsAddon::RaiseArchiveError(const EZipException& AError) const {
  throw EZipException("Archive \"" + FFileName + "\": " + AError.Message());
}

bool TZipAsAddon::FileExist(const std::string& FileName) {
  const auto directory = Directory();
  return directory && directory->Find(FileName);
}

std::unique_ptr<TStream> TZipAsAddon::GetFile(const std::string& FileName, TStreamOptions Options) {
  const auto directory = Directory();
  const TZipEntry* entry = directory ? directory->Find(FileName) : nullptr;
  if (!entry) return nullptr;
  if (Options.Contains(soNeedWrite)) throw ENotSupportedException("Write to file not supported");
  return ReadMember(*entry);
}

void TZipAsAddon::GetFileList(std::vector<std::string>& List) {
  if (const auto directory = Directory()) List.insert(List.end(), directory->Names().begin(), directory->Names().end());
}
