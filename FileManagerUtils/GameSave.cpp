/*
 * Serves a game save, a zip archive read and written through a coding stream with a secret key, as
 * an add-on of the file manager. A writer gets a TGameSaveStream, a copy of the member in memory;
 * its Commit calls SaveMember, which writes a new archive beside the old one, swaps it in and
 * reloads the directory. TGameSave also subscribes to the link of its own file, so a change of
 * that file reloads it too. FM must exist before a TGameSave is loaded.
 */
#include "FileManagerUtils/GameSave.h"

#include <algorithm>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "platform/RealFiles.h"
#include "platform/ReplacingFile.h"
#include "services/DebugUtils.h"
#include "core/Format.h"
#include "core/StreamAdapters.h"
#include "core/StrUtils.h"

namespace {

constexpr std::string_view kMainIni = "main.ini";

bool IsMainIni(std::string_view AName) { return SameText(AName, kMainIni); }

}  // namespace

// --- TSaveArchive ---

std::shared_ptr<TSaveArchive> TSaveArchive::Open(const std::string& AFileName, const std::string& ASecretKey) {
  std::shared_ptr<TSaveArchive> save(new TSaveArchive(AFileName, ASecretKey));
  save->LoadStreamData();
  return save;
}

// The first four decoded bytes must be the signature of a zip member header. A missing file, a
// shorter one or no file manager gives false.
bool TSaveArchive::StartsAsArchive(const std::string& AFileName, const std::string& ASecretKey) {
  std::unique_ptr<TStream> file = FM ? FM->GetFileStream(AFileName, {}) : nullptr;
  if (!file) return false;
  TCodingStream decoded(std::move(file), ASecretKey);
  char start[4] = {};
  return decoded.Read(start, sizeof start) == sizeof start && std::string_view(start, sizeof start) == "PK\x03\x04";
}

// These are the same bound that SaveMember checks before writing, so the two must change together.
TArchiveLimits TSaveArchive::Limits() const {
  TArchiveLimits limits;
  limits.Zip.MaxMemberSize = limits.Zip.MaxTotalSize = kMaxSaveBytes;
  limits.MaxText = limits.MaxTexts = limits.MaxPicture = limits.MaxOther = kMaxSaveBytes;
  return limits;
}

std::unique_ptr<TStream> TSaveArchive::GetArchiveStream() {
  std::unique_ptr<TStream> file = TZipAsAddon::GetArchiveStream();
  if (!file) return nullptr;
  // The zip code above this reads decoded bytes and needs no knowledge of the key.
  return std::make_unique<TCodingStream>(std::move(file), FSecretKey);
}

// --- TGameSave ---

std::shared_ptr<TGameSave> TGameSave::Create(const std::string& AFileName, const std::string& ASecretKey) {
  // The shared pointer must exist before loading: loading subscribes the save, and Reaload, once
  // called back, finds the save through weak_from_this.
  std::shared_ptr<TGameSave> save(new TGameSave(AFileName, ASecretKey));
  save->LoadStreamData();
  return save;
}

TGameSave::~TGameSave() {
  // The manager that gave the link, which may be the one being destroyed right now (its
  // FileDeleted clears FConnected only after the layers let go of this save).
  if (!FConnected || !FManager || !FLink) return;
  // Notifications run under the monitor, so holding it keeps a callback from running while the
  // subscription is taken away.
  TFileManagerLock lock(FManager);
  FLink->Unsubscribe(Container());
}

void TGameSave::LoadStreamData() {
  TV_ASSERT(FM, "the file manager must exist");
  {
    // Holding the monitor keeps layer changes on other threads from dropping the link between
    // CreateFileLink and Subscribe.
    TFileManagerLock lock(FM);
    FManager = FM;
    FLink = FM->CreateFileLink(FileName());
    if (!FLink->Subscribe(Container())) throw EFileManagerException("File link is gone: " + FileName());
    FConnected = true;
  }
  // A save that cannot be written fails now, not when the game is saved: the file must open
  // for writing and its folder must take the sibling that replaces it.
  FM->GetFileStream(FileName(), {soNeedWrite});
  TReplacingFile probe(RealArchivePath());
  TZipAsAddon::LoadStreamData();
}

void TGameSave::FileUpdated(void* AUserValue) { static_cast<TGameSave*>(AUserValue)->Reaload(); }

// Clearing the flag keeps the destructor from unsubscribing from a link that has been dropped.
void TGameSave::FileDeleted(void* AUserValue) { static_cast<TGameSave*>(AUserValue)->FConnected = false; }

// The main file counts as present even in an empty archive, so a new save can be opened and
// filled; GetFile and GetFileList keep to the same rule.
bool TGameSave::FileExist(const std::string& AFileName) { return IsMainIni(AFileName) || TZipAsAddon::FileExist(AFileName); }

std::unique_ptr<TStream> TGameSave::GetFile(const std::string& AFileName, TStreamOptions Options) {
  const auto directory = Directory();
  const TZipEntry* entry = directory ? directory->Find(AFileName) : nullptr;
  if (!Options.Contains(soNeedWrite)) {
    if (entry) return ReadMember(*entry);
    return IsMainIni(AFileName) ? std::make_unique<TMemoryStream>() : nullptr;
  }
  // Writing can start the main file but no other new member.
  if (!entry && !IsMainIni(AFileName)) return nullptr;
  // Names and Entries run in parallel: the entry at offset 2 has its name at Names()[2]. A null
  // entry gets here just for the main file, so the subtraction is not reached with one.
  const std::string name =
      IsMainIni(AFileName) ? std::string(kMainIni) : directory->Names()[static_cast<std::size_t>(entry - directory->Entries().data())];
  auto stream = std::make_unique<TGameSaveStream>(name, std::static_pointer_cast<TGameSave>(shared_from_this()));
  if (entry && entry->Size > 0) {
    const std::unique_ptr<TStream> member = ReadMember(*entry);
    stream->CopyFrom(*member, 0);
  }
  // Copying the member in may have set the change flag through Write. Without this reset, a stream
  // nobody wrote to would rewrite the archive on Commit or log dropped changes.
  stream->MarkUnchanged();
  return stream;
}

void TGameSave::GetFileList(std::vector<std::string>& List) {
  TZipAsAddon::GetFileList(List);
  const auto directory = Directory();
  // The Find test keeps the name from being listed twice.
  if (!directory || !directory->Find(kMainIni)) List.emplace_back(kMainIni);
}

void TGameSave::Reaload() {
  // The directory is read first, because UpdateAddOn re-examines the cached files against what the
  // save now holds.
  ReadDirectory(GetArchiveStream());
  // Called back while the last reference goes: nothing is served any more.
  if (const auto self = weak_from_this().lock(); self && FM) FM->UpdateAddOn(self);
}

std::string TGameSave::RealArchivePath() {
  const TFileLinkRef link = FM->CreateFileLink(FileName());
  const auto info = link->FileInfo();
  // A save that lies inside another add-on has no disk file to replace, so it is refused.
  if (!info || info->IsAddOn()) throw ENotSupportedException("Write to file not supported");
  return ResolveRealPath(ToRealPath(info->RealPath()));
}

void TGameSave::SaveMember(const std::string& AFileName, TStream& AData) {
  // A save that could not be read back is refused while the previous one is still whole.
  if (AData.GetSize() > kMaxSaveBytes)
    throw EZipException(Format("Archive \"%s\": %s would hold %d bytes, more than the %d a save may", FileName(), AFileName,
                               AData.GetSize(), kMaxSaveBytes));
  TReplacingFile replacing(RealArchivePath());
  {
    // The scope ends the writer and the coding stream before Commit, so neither is still using the
    // new file when it replaces the old one.
    TCodingStream coded(replacing.OpenStream(), FSecretKey);
    TZipWriter writer(coded);
    std::string name = AFileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Every turn writes an autosave: speed matters more than the last bytes of size.
    writer.Add(
        name, AData.GetSize(),
        [&AData]() -> std::unique_ptr<TStream> {
          // Rewinding inside the callback makes the stream it hands out start at the first byte,
          // wherever AData was left.
          AData.SetPosition(0);
          return std::make_unique<TStreamCover>(&AData, false);
        },
        kSaveDeflateLevel);
    writer.Close();
  }
  replacing.Commit();
  Reaload();
}

// --- TGameSaveStream ---

TGameSaveStream::~TGameSaveStream() {
  if (!FChanged) return;
  if (const auto logger = Logger())
    logger->LogMessage("TGameSaveStream", "Destroy", "Changes of " + FFileName + " were not committed and are dropped");
}

std::int64_t TGameSaveStream::Write(const void* ABuffer, std::int64_t ACount) {
  FChanged = true;
  return TMemoryStream::Write(ABuffer, ACount);
}

void TGameSaveStream::SetSize(std::int64_t ANewSize) {
  FChanged = true;
  TMemoryStream::SetSize(ANewSize);
}

void TGameSaveStream::Commit() {
  if (!FChanged) return;
  // The member ends at the current position: if 40 bytes are written from the start over an old
  // 100, the other 60 are cut off. A caller that seeks back before committing therefore loses what
  // follows.
  TMemoryStream::SetSize(Position());
  SetPosition(0);
  FGameSave->SaveMember(FFileName, *this);
  // Reached when SaveMember succeeds; after an error the flag stays set and the destructor logs
  // the loss.
  FChanged = false;
}

void TGameSaveStream::MarkUnchanged() {
  FChanged = false;
  SetPosition(0);
}
