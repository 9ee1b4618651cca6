#pragma once
// Save archives: a zip archive coded as a whole with the save's password, mounted as an add-on
// whose member "main.ini" can be written. Saving replaces the archive by one holding only the
// written member; the new archive is written beside the old one and renamed over it, so a
// save that fails leaves the previous one whole.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FileManagerUtils/FileLinks.h"
#include "FileManagerUtils/StreamCommit.h"
#include "FileManagerUtils/ZipAddOn.h"

class TFileManager;

// A save archive read as it stands: a save's limits and coding, and nothing else. It is never
// created, probed or written, so looking at a save (the saves list) changes nothing on disk.
class TSaveArchive : public TZipAsAddon {
public:
  // What a save may unpack to: the state of the largest game and the history of its last days
  // take a small part of it.
  static constexpr std::int64_t kMaxSaveBytes = std::int64_t{16} << 20;
  // zlib's fastest level: a third of the time of the smallest, a quarter more bytes.
  static constexpr int kSaveDeflateLevel = 1;

  // The save at the virtual path AFileName decoded with ASecretKey (empty: stored plain); one
  // found nowhere has no members. EZipException when it is corrupt, holds more than a save may,
  // or the password is wrong.
  static std::shared_ptr<TSaveArchive> Open(const std::string& AFileName, const std::string& ASecretKey);
  // Whether the save's first four bytes, decoded with ASecretKey, are those a zip archive starts
  // with: a wrong password almost never gives them.
  static bool StartsAsArchive(const std::string& AFileName, const std::string& ASecretKey);

protected:
  TSaveArchive(std::string AFileName, std::string ASecretKey)
      : TZipAsAddon(std::move(AFileName)), FSecretKey(std::move(ASecretKey)) {}

  // A save holds the game's "main.ini": every member, and all of them together, at most
  // kMaxSaveBytes.
  TArchiveLimits Limits() const override;
  // The archive decoded with the password.
  std::unique_ptr<TStream> GetArchiveStream() override;

  const std::string FSecretKey;
};

class TGameSave : public TSaveArchive {
public:
  // The save at the virtual path AFileName, coded with ASecretKey (empty: stored plain). A
  // save that exists nowhere is created empty. Raises here when the save cannot be written
  // later, and EZipException when it is corrupt or the password is wrong.
  static std::shared_ptr<TGameSave> Create(const std::string& AFileName, const std::string& ASecretKey);
  // Unsubscribes from the archive file's link.
  ~TGameSave() override;

  // "main.ini" exists whether the archive holds it or not.
  bool FileExist(const std::string& AFileName) override;
  // For writing: a TGameSaveStream holding the member's bytes ("main.ini" or an existing
  // member; none otherwise). For reading: the member, "main.ini" missing reads empty.
  std::unique_ptr<TStream> GetFile(const std::string& AFileName, TStreamOptions Options) override;
  // The members and "main.ini".
  void GetFileList(std::vector<std::string>& List) override;

  // Reads the directory again and lets the file manager re-examine the files it serves.
  void Reaload();
  // Replaces the archive by one holding AData (read from its start) as its only member
  // AFileName. Raises when the new archive cannot be written or put in place, or AData is
  // larger than a save may hold; the archive is then as it was.
  void SaveMember(const std::string& AFileName, TStream& AData);

protected:
  TGameSave(std::string AFileName, std::string ASecretKey) : TSaveArchive(std::move(AFileName), std::move(ASecretKey)) {}

  void LoadStreamData() override;

private:
  static void FileUpdated(void* AUserValue);
  static void FileDeleted(void* AUserValue);
  TObjectContainer Container() { return {this, &FileUpdated, &FileDeleted}; }
  // The archive file on disk, spelt as on disk (created empty when it exists nowhere).
  std::string RealArchivePath();

  std::atomic<bool> FConnected{false};  // subscribed to FLink
  TFileManager* FManager = nullptr;     // the manager of FLink
  TFileLinkRef FLink;
};

// A writable copy of one member of a save. Commit writes it into the save; freeing it without
// a commit drops what was written.
class TGameSaveStream : public TMemoryStream, public ICommitStream {
public:
  TGameSaveStream(std::string AFileName, std::shared_ptr<TGameSave> AGameSave)
      : FFileName(std::move(AFileName)), FGameSave(std::move(AGameSave)) {}
  // Changes not committed are dropped, with a line in the log.
  ~TGameSaveStream() override;

  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  void SetSize(std::int64_t ANewSize) override;

  // When written to since filled: cuts the stream at its position (the end of what was
  // written), rewinds it and saves it as the save's only member. Raises when the save cannot
  // be written; the stream then stays changed and the save as it was.
  void Commit() override;
  bool Changed() const { return FChanged; }
  // After filling with the member's bytes: unchanged, at its start.
  void MarkUnchanged();

private:
  const std::string FFileName;  // the member name
  std::shared_ptr<TGameSave> FGameSave;  // keeps the save alive
  bool FChanged = false;
};
