/*
 * Reads the directory of a zip archive, checks member names and sizes against limits, and serves
 * the members as streams under folded names. TZipAsAddon::Create builds the add-on and calls
 * LoadStreamData, which passes the archive's stream to ReadDirectory; that publishes a finished
 * TZipDirectory under FLock. Lookups copy the shared pointer under the lock and then work on their
 * own snapshot. GetFile opens the archive anew for a member that has bytes and returns a stream
 * that owns all it reads from.
 */
#include "FileManagerUtils/ZipAddOn.h"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "services/DebugUtils.h"
#include "core/StreamAdapters.h"
#include "core/StrUtils.h"

namespace {

enum class TMemberName : std::uint8_t {
  mnPlain,    // a plain path below the mount folder
  mnUnusual,  // no plain path, but nothing that climbs out: the member is left out
  mnEscapes,  // rooted, or a ".." segment: the archive is refused
};

bool IsPlainSegment(std::string_view ASegment) {
  // A ".." needs no test here, because MemberNameOf returns mnEscapes for it before asking.
  if (ASegment.empty() || ASegment == ".") return false;
  return std::none_of(ASegment.begin(), ASegment.end(), [](char AChar) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters without the cast.
    const auto code = static_cast<unsigned char>(AChar);
    return code < 0x20 || code == 0x7F || AChar == ':';
  });
}

// The stored name with "\" between segments (some tools store "\" already), without the
// trailing separator of a folder entry, and what it can be below the mount folder.
TMemberName MemberNameOf(std::string_view AStored, std::string& AName) {
  AName.assign(AStored);
  std::replace(AName.begin(), AName.end(), '/', '\\');
  // Just one separator is cut: "a//" keeps an empty last segment and is unusual. A lone "/"
  // becomes the empty name, which is unusual too and not rooted.
  if (!AName.empty() && AName.back() == '\\') AName.pop_back();
  if (AName.starts_with('\\')) return TMemberName::mnEscapes;
  // Separators and dots are ASCII, so the segments split alike whatever the other bytes are.
  bool plain = !AName.empty() && IsValidUTF8(AName);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = AName.find('\\', start);
    // In the last segment end is npos, and substr cuts the huge count down to what is left.
    const std::string_view segment = std::string_view(AName).substr(start, end - start);
    if (segment == "..") return TMemberName::mnEscapes;
    // An unusual segment does not end the loop, since a later ".." must still win: "a:b/c" is
    // mnUnusual, but "a:b/../c" is mnEscapes.
    plain = plain && IsPlainSegment(segment);
    if (end == std::string::npos) return plain ? TMemberName::mnPlain : TMemberName::mnUnusual;
    start = end + 1;
  }
}

// Control characters become "?", so a stored name with a line break cannot split an error message
// or a log line.
std::string Printable(std::string_view AName) {
  std::string text = SanitizeUTF8(AName);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

bool IsOneOf(std::string_view AExt, std::initializer_list<std::string_view> AList) {
  return std::any_of(AList.begin(), AList.end(), [&](std::string_view AItem) { return SameText(AExt, AItem); });
}

// What a member of this name may unpack to; AIsText tells whether it is a text.
std::int64_t MemberLimit(std::string_view AName, const TArchiveLimits& ALimits, bool& AIsText) {
  // Looking for the last dot or separator confines the extension to the last segment:
  // "pack.v2\readme" stops at the "\", has no extension and gets MaxOther.
  const std::size_t dot = AName.find_last_of(".\\");
  const std::string_view ext = dot == std::string_view::npos || AName[dot] != '.' ? std::string_view() : AName.substr(dot + 1);
  AIsText = IsOneOf(ext, {"ini", "csv", "txt", "agr"});
  if (AIsText) return ALimits.MaxText;
  if (IsOneOf(ext, {"bmp", "png", "jpg", "jpeg", "gif", "bt"})) return ALimits.MaxPicture;
  if (IsOneOf(ext, {"zip"})) return ALimits.Zip.MaxMemberSize;
  return ALimits.MaxOther;
}

}  // namespace

// --- directory ---

std::shared_ptr<const TZipDirectory> TZipDirectory::Read(TStream& AArchive, const TArchiveLimits& ALimits) {
  auto directory = std::make_shared<TZipDirectory>();
  if (AArchive.GetSize() == 0) return directory;
  std::int64_t textBytes = 0;
  for (TZipEntry& entry : ReadZipDirectory(AArchive, ALimits.Zip)) {
    std::string name;
    // The name is judged before folder entries are skipped, so a folder entry that climbs out
    // refuses the archive as well. An unusual folder entry is dropped without being listed.
    switch (MemberNameOf(entry.Name, name)) {
      case TMemberName::mnEscapes:
        throw EZipException("Zip archive member name leaves its folder: " + Printable(entry.Name));
      case TMemberName::mnUnusual:
        if (!entry.IsDirectory()) directory->FSkipped.push_back(Printable(entry.Name));
        continue;
      case TMemberName::mnPlain: break;
    }
    if (entry.IsDirectory()) continue;
    bool isText = false;
    const std::int64_t limit = MemberLimit(name, ALimits, isText);
    if (entry.Size > limit)
      throw EZipException(fmt::format("Zip archive member {} unpacks to {} bytes, more than the {} it may", Printable(name),
                                      entry.Size, limit));
    // The sum grows inside the condition, and only for texts. With the default limits eight texts
    // of 8 MiB just fit into 64 MiB, and one more byte of text is refused.
    if (isText && (textBytes += entry.Size) > ALimits.MaxTexts)
      throw EZipException(fmt::format("Zip archive texts unpack to more than {} bytes in all", ALimits.MaxTexts));
    // The index stored is the place the entry is about to take, so FEntries and FNames must grow
    // together below. On a clash, as with "Gfx/A.bmp" and "gfx/a.bmp", emplace keeps the first
    // index, and the message names both members.
    const auto [at, added] = directory->FByName.emplace(FoldPath(name), directory->FEntries.size());
    if (!added)
      throw EZipException(fmt::format("Zip archive members {} and {} have the same name", Printable(directory->FNames[at->second]),
                                      Printable(name)));
    directory->FEntries.push_back(std::move(entry));
    directory->FNames.push_back(std::move(name));
  }
  return directory;
}

// The result points into FEntries and lives only as long as this directory; callers hold the
// shared pointer while they use it.
const TZipEntry* TZipDirectory::Find(std::string_view AName) const {
  const auto found = FByName.find(FoldPath(AName));
  return found == FByName.end() ? nullptr : &FEntries[found->second];
}

std::unique_ptr<TStream> OpenMemberStream(std::unique_ptr<TStream> AArchive, const TZipEntry& AEntry) {
  std::unique_ptr<TStream> member = OpenZipMember(*AArchive, AEntry);
  auto bounded = std::make_unique<TPartialStream>(member.get(), AEntry.Size, true);
  // Released only once the view exists: if building the view throws, member still frees the
  // stream.
  member.release();
  std::vector<std::unique_ptr<TStream>> owned;
  // Moving the pointer leaves the archive stream at its address, so the member stream's use of it
  // stays valid.
  owned.push_back(std::move(AArchive));
  return std::make_unique<TStreamAgregator>(std::move(bounded), std::move(owned));
}

// --- the add-on ---

std::shared_ptr<TZipAsAddon> TZipAsAddon::Create(const std::string& AFileName) {
  // The constructor is protected, out of reach of make_shared, hence the plain new.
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
    directory = AArchive ? TZipDirectory::Read(*AArchive, Limits()) : std::make_shared<TZipDirectory>();
  } catch (const EZipException& e) {
    RaiseArchiveError(e);
  }
  if (const auto logger = Logger())
    for (const std::string& name : directory->Skipped())
      logger->LogMessage("TZipAsAddon", "ReadDirectory",
                         "Archive \"" + FFileName + "\": member \"" + name + "\" is left out, its name is no plain path");
  // Reading, checking and logging are done before the lock is taken, so lookups do not wait for
  // the disk, and a failed read leaves the former directory in place.
  std::lock_guard lock(FLock);
  FDirectory = std::move(directory);
}

std::unique_ptr<TStream> TZipAsAddon::ReadMember(const TZipEntry& AEntry) {
  // An empty member is answered without opening the archive, even when its file has since gone.
  if (AEntry.Size == 0) return std::make_unique<TMemoryStream>();
  std::unique_ptr<TStream> archive = GetArchiveStream();
  if (!archive) throw EZipException("Archive \"" + FFileName + "\" is not found");
  try {
    // Only errors of opening get the archive's name here; those raised later, while the returned
    // stream is being read, do not pass through this handler.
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
  // The local shared pointer keeps the entry alive during this call, even if ReadDirectory puts
  // another directory in place meanwhile.
  return ReadMember(*entry);
}

void TZipAsAddon::GetFileList(std::vector<std::string>& List) {
  // Appends to List without clearing it.
  if (const auto directory = Directory()) List.insert(List.end(), directory->Names().begin(), directory->Names().end());
}
