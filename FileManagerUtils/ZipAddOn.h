#pragma once
// Zip archives mounted as read-only add-ons of the file system (mods, graphics packs, locales,
// maps). The archive is read through the file manager; only its directory stays in memory and
// every member read opens the archive file again.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileManagerUtils/AddOn.h"
#include "platform/Picture.h"
#include "platform/ZipArchive.h"

// What the members of one archive may unpack to, by what they are. Readers take a member
// whole, and parsed text costs many times its size, so texts are held tightest.
struct TArchiveLimits {
  TZipLimits Zip;                                  // entries, names, totals and packing ratio
  std::int64_t MaxText = std::int64_t{8} << 20;    // one ini, csv, txt or agr member
  std::int64_t MaxTexts = std::int64_t{64} << 20;  // all texts of the archive together
  std::int64_t MaxPicture = TPictureLimits{}.MaxBytes;  // one picture or area bitmap ("bt")
  std::int64_t MaxOther = std::int64_t{256} << 20;      // sounds, music, fonts and the rest
  // A member archive ("zip") is read through, never whole: it is bounded by Zip.MaxMemberSize.
};

// The members of one archive as the file system names them: "\" between segments, looked up
// with the file system's case folding. Folder entries are not members.
class TZipDirectory {
public:
  // The directory of AArchive; an empty stream is an archive without members. Raises
  // EZipException for a corrupt archive, for members beyond ALimits, for a member name that
  // would leave the folder the archive is mounted at (rooted, or a ".." segment) and for two
  // names the file system cannot tell apart. A member whose name cannot be a plain path
  // otherwise ("." or empty segments, ":", control characters, not UTF-8) is left out and
  // listed in Skipped.
  static std::shared_ptr<const TZipDirectory> Read(TStream& AArchive, const TArchiveLimits& ALimits = {});

  // The entry of a member name in any case, with "\" or "/"; none when absent.
  const TZipEntry* Find(std::string_view AName) const;
  // Member names as stored, with "\" between segments, in archive order.
  const std::vector<std::string>& Names() const { return FNames; }
  const std::vector<TZipEntry>& Entries() const { return FEntries; }
  // The names of members left out, made printable.
  const std::vector<std::string>& Skipped() const { return FSkipped; }

private:
  std::vector<TZipEntry> FEntries;  // members only, in archive order
  std::vector<std::string> FNames;
  std::unordered_map<std::string, std::size_t> FByName;  // folded name -> entry
  std::vector<std::string> FSkipped;
};

// The inflated bytes of a member whose stream owns AArchive: a view bound to the member's
// size that frees the member's stream and then the archive's.
std::unique_ptr<TStream> OpenMemberStream(std::unique_ptr<TStream> AArchive, const TZipEntry& AEntry);

// A zip archive mounted as an add-on. Create it with Create (the directory is read once the
// object is whole, so descendants read theirs their own way).
class TZipAsAddon : public IAddOn, public std::enable_shared_from_this<TZipAsAddon> {
public:
  // Reads the directory of the archive at the virtual path AFileName; an archive file found
  // nowhere is an archive without members. EZipException naming the archive when it is
  // corrupt.
  static std::shared_ptr<TZipAsAddon> Create(const std::string& AFileName);
  ~TZipAsAddon() override = default;

  // The virtual path of the archive file.
  const std::string& FileName() const { return FFileName; }

  bool FileExist(const std::string& FileName) override;
  // None for a missing member; ENotSupportedException "Write to file not supported" when
  // asked for writing.
  std::unique_ptr<TStream> GetFile(const std::string& FileName, TStreamOptions Options) override;
  void GetFileList(std::vector<std::string>& List) override;

protected:
  explicit TZipAsAddon(std::string AFileName) : FFileName(std::move(AFileName)) {}

  // Reads the directory from GetArchiveStream.
  virtual void LoadStreamData();
  // What the archive's members may unpack to.
  virtual TArchiveLimits Limits() const { return {}; }
  // The archive's bytes, read-only; none when the archive file exists nowhere.
  virtual std::unique_ptr<TStream> GetArchiveStream();

  std::shared_ptr<const TZipDirectory> Directory() const;
  // Reads the directory from AArchive (none: no members) and makes it current; members left
  // out for their names are logged.
  void ReadDirectory(std::unique_ptr<TStream> AArchive);
  // A new stream of the member's bytes (an empty memory stream for an empty member).
  std::unique_ptr<TStream> ReadMember(const TZipEntry& AEntry);
  // EZipException naming the archive, for an error of the zip reader.
  [[noreturn]] void RaiseArchiveError(const EZipException& AError) const;

private:
  const std::string FFileName;
  mutable std::mutex FLock;  // guards FDirectory (the pointer; a directory never changes)
  std::shared_ptr<const TZipDirectory> FDirectory;
};
