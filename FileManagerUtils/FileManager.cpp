/*
 * Resolves virtual paths through connected folders and mounted add-ons to real files, and caches
 * the answers as shared links in a folder tree. A lookup brings the path to its normal form, tries
 * the cache, then searches a snapshot of the layers and stores the link. Layer changes run under
 * FMonitor, publish a new snapshot with a higher generation and, except when an add-on is mounted,
 * re-examine cached links. An open batch records those re-examinations and runs them when the
 * outermost batch ends. A folder's lock is taken before FRegistryLock, and subscribers are called
 * with neither held.
 */
#include "FileManagerUtils/FileManager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "FileManagerUtils/FilePaths.h"
#include "FileManagerUtils/StreamCommit.h"
#include "platform/ReplacingFile.h"
#include "platform/RealFiles.h"
#include "services/DebugUtils.h"
#include "core/Streams.h"
#include "core/StrUtils.h"

TFileManager* FM = nullptr;

namespace {

// Deep enough for any data folder, shallow enough to stop a folder that links to itself.
constexpr int kMaxListingDepth = 32;

// Errors that are not raised to the caller: the second and later of one replay, and those of
// the destructor. Before the log exists they go to the standard error stream.
void LogFileManagerError(std::string_view AFunction, const std::exception_ptr& AError) {
  if (const auto logger = Logger()) {
    logger->Error(AError);
    return;
  }
  const TExceptionInfo info = DescribeException(AError);
  std::cerr << "TFileManager." << AFunction << ": " << info.ClassName << ": " << info.Message << '\n';
}

// What the log adds to an entry of a file error: the layers of the program's file manager.
std::string FileErrorInfo(const Exception& AInnermost) {
  // Without a current manager there are no layers to report, so the log entry gets no addition.
  TFileManager* manager = FM;
  if (!manager) return "";
  if (!dynamic_cast<const EFileManagerException*>(&AInnermost) && !dynamic_cast<const EFileNotFoundException*>(&AInnermost))
    return "";
  // This takes FMonitor, so it waits while another thread changes the layers or holds a batch
  // open.
  return manager->DebugSettings();
}

// Raises the first collected error; the others go to the log so none is lost.
void RaiseFirst(std::vector<std::exception_ptr>& AErrors, std::string_view AFunction) {
  if (AErrors.empty()) return;
  for (std::size_t i = 1; i < AErrors.size(); ++i) LogFileManagerError(AFunction, AErrors[i]);
  // The pointer is copied before the list is cleared, which keeps the error alive for the rethrow
  // and leaves the caller an empty list.
  const std::exception_ptr first = AErrors.front();
  AErrors.clear();
  std::rethrow_exception(first);
}

// For places that must not raise, such as the destructor: here the first error is logged too.
void LogAll(std::vector<std::exception_ptr>& AErrors, std::string_view AFunction) {
  for (const auto& error : AErrors) LogFileManagerError(AFunction, error);
  AErrors.clear();
}

// Runs AWork and keeps its error instead of raising it.
template <typename TWork>
void Collect(std::vector<std::exception_ptr>& AErrors, TWork&& AWork) {
  // AWork often appends to the same AErrors itself, so the list can hold errors gathered deeper
  // down as well as the one caught here.
  try {
    AWork();
  } catch (...) {
    AErrors.push_back(std::current_exception());
  }
}

// Roots and folders end in "\" so that a starts_with test matches whole segments: "\game\data\" is
// no prefix of "\game\database\a.txt", while "\game\data" would be one. An empty path becomes "\".
std::string WithDelimiter(std::string APath) {
  if (APath.empty() || APath.back() != '\\') APath += '\\';
  return APath;
}

// "maps\town\" gives "maps"; without a "\" find returns npos and the whole text is the segment.
std::string FirstSegment(std::string_view APath) { return std::string(APath.substr(0, APath.find('\\'))); }

// A path with a mount segment is never a disk file, so the disk is not asked about it.
bool IsDiskFile(const std::string& APath) { return !HasMountSegment(APath) && RealFileExists(ToRealPath(APath)); }

}  // namespace

// Disk files have a null add-on in the key. The pointer is part of the hash because two add-ons
// may hold members of the same name.
std::size_t TFileManager::TInfoKeyHash::operator()(const TInfoKey& AKey) const {
  return std::hash<std::string>()(AKey.RealPath) ^ std::hash<const void*>()(AKey.AddOn);
}

TFileManager::TFileManager(const std::string& ARootDirectory) {
  std::string root = ARootDirectory;
  // A relative or empty root is taken from the current directory. If that cannot be read, the
  // error overload gives an empty path and the root starts at "/".
  if (root.empty() || (root[0] != '/' && root[0] != '\\')) {
    std::error_code error;
    root = std::filesystem::current_path(error).string() + "/" + root;
  }
  // The delimiter goes on last, after folding and collapsing. The prefix tests on full names rely
  // on this form.
  FRootDirectory = WithDelimiter(CollapsePath(FoldPath(root)));
  FLayers = std::make_shared<TLayers>();
  FCache = std::make_shared<TDirectoryCache>("", this);
  DropRealPathCache();
  SetFileErrorInfoHook(&FileErrorInfo);
}

TFileManager::~TFileManager() {
  try {
    // Disconnecting first lets links with a file left under the root move to it; the links still
    // cached afterwards are dropped below. An error is logged, since a destructor must not raise.
    DisconnectAll();
  } catch (...) {
    LogFileManagerError("Destroy", std::current_exception());
  }
  std::vector<TFileLinkRef> links;
  FCache->TakeAll(links);
  std::vector<std::exception_ptr> errors;
  for (const auto& link : links) {
    {
      std::lock_guard registry(FRegistryLock);
      DetachFileLink(link);
      // Callers may hold the link longer than the manager lives, so the link has to forget its
      // manager pointer here. The subscribers are called after the registry lock is released.
      link->MarkDropped(true);
    }
    link->DoDeleteFile(errors);
  }
  LogAll(errors, "Destroy");
  // The log's file-error hook must not reach a freed manager.
  if (FM == this) FM = nullptr;
}

// --- paths ---

std::string TFileManager::TranslateFileName(std::string_view FileName) const {
  // Rooted paths become relative to the root, except mount points, which keep their rooted form.
  // With the root "\game\", "\game\data\a.txt" and "data\a.txt" both give "data\a.txt" and so
  // share one cached link.
  std::string result = CollapsePath(FoldPath(FileName));
  if (IsRootedPath(result) && !IsMountPointPath(result)) result = MakeRelativePath(result, FRootDirectory);
  return result;
}

bool TFileManager::IsWithinLayers(std::string_view FileName) const {
  const std::string normal = TranslateFileName(FileName);
  // A path that leaves the root has ".." as its first segment. The test includes the "\", so a
  // name such as "..data" still counts as inside.
  return normal != ".." && !normal.starts_with("..\\");
}

std::string TFileManager::FullFileName(std::string_view FileName) const {
  // The form for folders, with a trailing "\", in which the layers keep their roots. FullForm
  // below is the one for files and adds no delimiter.
  return WithDelimiter(ExpandFileNameEx(FRootDirectory, FoldPath(FileName)));
}

std::string TFileManager::FullForm(std::string_view ANormalForm) const { return ExpandFileNameEx(FRootDirectory, ANormalForm); }

// --- layers ---

std::shared_ptr<const TFileManager::TLayers> TFileManager::Layers() const {
  // The lock covers just the copying of the pointer. A caller can go on reading its snapshot after
  // a newer one is published, because a published snapshot is not changed.
  std::lock_guard lock(FLayersLock);
  return FLayers;
}

// Callers copy the current lists, edit them and publish the result, so they must hold FMonitor
// throughout; otherwise two changes at once would lose one of them.
void TFileManager::PublishLayers(std::vector<TFolderConnect> AFolderConnects, std::vector<TLoadedAddOn> ALoadedAddOns) {
  auto layers = std::make_shared<TLayers>();
  layers->FolderConnects = std::move(AFolderConnects);
  layers->LoadedAddOns = std::move(ALoadedAddOns);
  std::lock_guard lock(FLayersLock);
  // EnsureFileLink compares this number to notice that the layers changed while it was resolving a
  // path.
  layers->Generation = FLayers->Generation + 1;
  FLayers = std::move(layers);
}

int TFileManager::ConnectDirectoryAs(std::string_view OldName, std::string_view Directory) {
  std::lock_guard monitor(FMonitor);
  const TFolderConnect connect{FullFileName(Directory), FullFileName(OldName)};
  const auto layers = Layers();
  std::vector<TFolderConnect> folders = layers->FolderConnects;
  // New connections go to the end and searches run from the end, so the newest one wins.
  folders.push_back(connect);
  const int index = static_cast<int>(folders.size()) - 1;
  PublishLayers(std::move(folders), layers->LoadedAddOns);
  // Cached disk answers are dropped before the re-examination, which would otherwise test the new
  // folder against old ones.
  DropRealPathCache();
  DoResetFileAfterConnect(connect);
  return index;
}

void TFileManager::ConnectAddOnAs(const TAddOnRef& AddOn, std::string_view Directory) {
  if (!AddOn) return;
  std::lock_guard monitor(FMonitor);
  const auto layers = Layers();
  std::vector<TLoadedAddOn> addOns = layers->LoadedAddOns;
  addOns.push_back({FullFileName(Directory), AddOn});
  // Paths without a file are not cached, so members that fill such gaps are found by the next
  // lookup with no re-examination. The new generation makes lookups already under way resolve
  // again.
  PublishLayers(layers->FolderConnects, std::move(addOns));
}

void TFileManager::DisconnectDirectory(std::string_view OldName, std::string_view Directory) {
  std::lock_guard monitor(FMonitor);
  const TFolderConnect connect{FullFileName(Directory), FullFileName(OldName)};
  std::vector<std::exception_ptr> errors;
  // Going from last to first keeps the lower indexes valid after a removal. Each removal is
  // collected separately, so a failing subscriber does not leave the other equal connections in
  // place.
  for (int i = static_cast<int>(Layers()->FolderConnects.size()) - 1; i >= 0; --i)
    if (Layers()->FolderConnects[i] == connect) Collect(errors, [&] { DisconnectDirectory(i); });
  RaiseFirst(errors, "DisconnectDirectory");
}

void TFileManager::DisconnectDirectory(int Index) {
  std::lock_guard monitor(FMonitor);
  const auto layers = Layers();
  // Removing an entry shifts the later ones down: after index 0 of three is removed, the former 1
  // and 2 are 0 and 1. An index from ConnectDirectoryAs holds only until an earlier connection
  // goes.
  if (Index < 0 || Index >= static_cast<int>(layers->FolderConnects.size())) throw EArgumentOutOfRangeException();
  std::vector<TFolderConnect> folders = layers->FolderConnects;
  const std::string root = folders[Index].Root;
  folders.erase(folders.begin() + Index);
  // The shorter list is published before the re-examination, which has to resolve the links
  // without the removed folder.
  PublishLayers(std::move(folders), layers->LoadedAddOns);
  DoResetFileAfterDisconnect(TranslateFileName(root));
}

void TFileManager::DisconnectAddOn(const TAddOnRef& AddOn, std::string_view Directory) {
  if (!AddOn) return;
  std::lock_guard monitor(FMonitor);
  const auto layers = Layers();
  const std::string root = FullFileName(Directory);
  std::vector<TLoadedAddOn> addOns = layers->LoadedAddOns;
  const auto found = std::find_if(addOns.begin(), addOns.end(),
                                  [&](const TLoadedAddOn& AEntry) { return AEntry.AddOn == AddOn && AEntry.Root == root; });
  if (found == addOns.end()) return;
  // One call removes one mount, the oldest match. An add-on mounted twice at the same root needs
  // two calls.
  addOns.erase(found);
  PublishLayers(layers->FolderConnects, std::move(addOns));
  DoResetFileAfterDisconnect(AddOn);
}

void TFileManager::DisconnectAll() {
  std::lock_guard monitor(FMonitor);
  // The batch puts off the re-examination until every layer is gone, so links are resolved once
  // against the bare root and not moved from layer to layer. If something raises on the way, the
  // destructor of the batch still ends it.
  TFileManagerBatchConnection batch;
  batch.BeginUpdate(*this);
  while (!Layers()->FolderConnects.empty()) DisconnectDirectory(static_cast<int>(Layers()->FolderConnects.size()) - 1);
  while (!Layers()->LoadedAddOns.empty()) {
    // A copy is needed because DisconnectAddOn publishes another list and this snapshot may be
    // freed. The stored root goes through FullFileName again and must come out unchanged, or the
    // entry would not be found and the loop would not end.
    const TLoadedAddOn last = Layers()->LoadedAddOns.back();
    DisconnectAddOn(last.AddOn, last.Root);
  }
  batch.EndUpdate();
}

void TFileManager::UpdateAddOn(const TAddOnRef& AddOn) {
  std::lock_guard monitor(FMonitor);
  const auto layers = Layers();
  const bool mounted = std::any_of(layers->LoadedAddOns.begin(), layers->LoadedAddOns.end(),
                                   [&](const TLoadedAddOn& AEntry) { return AEntry.AddOn == AddOn; });
  // The re-examination goes by add-on and not by mount, so one call covers every root it is
  // mounted at.
  if (mounted) DoResetFileAfterDisconnect(AddOn);
}

std::string TFileManager::DebugSettings() {
  std::lock_guard monitor(FMonitor);
  const auto layers = Layers();
  std::string text = "Root: " + FRootDirectory + "\r\nConnections:\r\n";
  // Listed from newest to oldest, the order in which a lookup tries them.
  for (auto it = layers->FolderConnects.rbegin(); it != layers->FolderConnects.rend(); ++it)
    text += "  To folder: " + it->Root + "  From: " + it->Folder + "\r\n";
  text += "AddOns:\r\n";
  for (auto it = layers->LoadedAddOns.rbegin(); it != layers->LoadedAddOns.rend(); ++it)
    text += "  To folder: " + it->Root + "\r\n";
  return text;
}

// --- lookup ---

bool TFileManager::TryFileInfo(const TLayers& ALayers, const std::string& AFullName, bool ACreate, TFound& AFound) {
  // AFullName is a full form. The search takes the folder connections from newest to oldest,
  // trying the disk file under each and then the add-ons at the redirected path; last come the
  // unredirected path on disk and the add-ons at that path. AFound is set only when true is
  // returned.
  const auto& folders = ALayers.FolderConnects;
  if (ACreate) {
    // Always the newest covering connection: a file shadowed in an older layer or an add-on
    // is neither used nor copied.
    std::string target = AFullName;
    // Without a covering connection the file is created at its own path under the root.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
      if (!AFullName.starts_with(it->Root)) continue;
      target = ExpandFileNameEx(it->Folder, std::string_view(AFullName).substr(it->Root.size()));
      break;
    }
    // A path with a mount segment has no place on disk, so nothing can be created there.
    if (HasMountSegment(target) || !CreateRealFile(ToRealPath(target))) throw EFileManagerException("Can't create file");
    AFound = {nullptr, target};
    return true;
  }
  auto inAddOns = [&](const std::string& APath) {
    for (auto it = ALayers.LoadedAddOns.rbegin(); it != ALayers.LoadedAddOns.rend(); ++it) {
      // A path equal to the root would leave an empty member name, so it must be longer than the
      // root.
      if (APath.size() <= it->Root.size() || !APath.starts_with(it->Root)) continue;
      std::string member = APath.substr(it->Root.size());
      if (it->AddOn->FileExist(member)) {
        AFound = {it->AddOn, std::move(member)};
        return true;
      }
    }
    return false;
  };
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (!AFullName.starts_with(it->Root)) continue;
    // Both parts are collapsed already, so joining them needs no collapsing.
    std::string real = it->Folder;
    // With Root "\game\data\" and Folder "\mods\", "\game\data\maps\a.txt" keeps "maps\a.txt" and
    // becomes "\mods\maps\a.txt".
    real.append(AFullName, it->Root.size());
    if (IsDiskFile(real)) {
      AFound = {nullptr, std::move(real)};
      return true;
    }
    // Add-ons mounted inside the connected folder come before older connections, so they belong to
    // this layer.
    if (inAddOns(real)) return true;
  }
  if (IsDiskFile(AFullName)) {
    AFound = {nullptr, AFullName};
    return true;
  }
  return inAddOns(AFullName);
}

std::unique_ptr<TStream> TFileManager::OpenFileInfo(const TFileInfo& AInfo, TStreamOptions Options) {
  if (!AInfo.IsAddOn()) return OpenRealFile(ToRealPath(AInfo.RealPath()), Options.Contains(soNeedWrite));
  std::unique_ptr<TStream> stream = AInfo.AddOn()->GetFile(AInfo.RealPath(), Options);
  // A caller that needs a handle must get a file stream. A member served from elsewhere is copied
  // to a temporary file; one that already is a file stream passes unchanged.
  if (!stream || !Options.Contains(soNeedHandle) || dynamic_cast<TFileStream*>(stream.get())) return stream;
  std::unique_ptr<TFileStream> copy = CreateTemporaryFile("GAO");
  copy->CopyFrom(*stream, 0);
  // Copying leaves the position at the end, while the caller expects to read from the start.
  copy->SetPosition(0);
  return copy;
}

TFileLinkRef TFileManager::TryFileLink(const std::string& RelativePath) {
  // RelativePath must be a normal form, as it is the cache key. A miss goes on to a full search,
  // and a failed search leaves nothing in the cache.
  if (TFileLinkRef link = FCache->GetFileCache(RelativePath)) return link;
  return EnsureFileLink(RelativePath, false);
}

// Resolves the path without a folder lock, then checks under the lock that the answer still holds
// before storing it. With CreateNew an existing link may move and its subscribers are called, so
// that caller must hold FMonitor. Returns null when no file is found.
TFileLinkRef TFileManager::EnsureFileLink(const std::string& RelativePath, bool CreateNew) {
  const std::vector<std::string_view> segments = SplitVirtualPath(RelativePath);
  if (segments.empty()) return nullptr;
  const std::string fullName = FullForm(RelativePath);
  while (true) {
    // The snapshot is taken inside the loop so that a retry sees the new layers.
    const auto layers = Layers();
    TFound found;
    if (!TryFileInfo(*layers, fullName, CreateNew, found)) return nullptr;
    // For "data\maps\a.txt" the folders of the first two segments are created and the third names
    // the file.
    const auto folder = FCache->ForceDirectory(segments, segments.size() - 1);
    TFileLinkRef link;
    bool moved = false;
    {
      std::lock_guard lock(folder->FLock);
      // Resolved against layers that changed meanwhile, or in a folder a re-examination
      // dropped: resolve again, or the link would keep a stale answer.
      if (folder->FDetached || Layers()->Generation != layers->Generation) continue;
      int index;
      if (folder->FindFile(segments.back(), index)) {
        link = folder->FFiles[index];
        // Another thread may have cached the path since the lookup. Its link is returned, so that
        // a path has one link for all its subscribers.
        if (!CreateNew) return link;
        moved = ChangeLink(link, found);
      } else {
        link = std::make_shared<TFileLink>(nullptr, RelativePath, this);
        // The insert comes before the registration because it can raise on a name clash, and then
        // no registry entry is left behind. The folder lock is held until the file info is set, so
        // no other thread finds the half-made link in the folder.
        folder->InsertFileLocked(segments.back(), link, RelativePath);
        std::lock_guard registry(FRegistryLock);
        const auto info = EnsureFileInfo(found.RealPath, found.AddOn);
        link->SetFileInfo(info);
        FFileLinks.find({info->AddOn().get(), info->RealPath()})->second.Links.push_back(link);
      }
    }
    // Subscribers are called after the folder lock is released, since they may look up paths in
    // the same folder.
    if (moved) {
      std::vector<std::exception_ptr> errors;
      link->DoUpdateFile(errors);
      RaiseFirst(errors, "CreateFileLink");
    }
    return link;
  }
}

// FRegistryLock must be held. One pair of add-on and path has one shared info, which lets
// ChangeLink compare pointers. A new entry starts without links, and the caller must add one under
// the same lock.
std::shared_ptr<TFileInfo> TFileManager::EnsureFileInfo(const std::string& AFileName, const TAddOnRef& AAddOn) {
  const TInfoKey key{AAddOn.get(), AFileName};
  const auto found = FFileLinks.find(key);
  if (found != FFileLinks.end()) return found->second.Info;
  auto info = std::make_shared<TFileInfo>(AAddOn, AFileName);
  FFileLinks.emplace(key, TInfoLinks{info, {}});
  if (AAddOn) FAddOnFiles[AAddOn.get()].push_back(info);
  return info;
}

bool TFileManager::ChangeLink(const TFileLinkRef& AFileLink, const TFound& ANewInfo) {
  std::lock_guard registry(FRegistryLock);
  const auto info = EnsureFileInfo(ANewInfo.RealPath, ANewInfo.AddOn);
  // The same info object means the same file, so nothing moved and there is nothing to tell.
  if (AFileLink->FileInfo() == info) return false;
  const auto entry = FFileLinks.find({info->AddOn().get(), info->RealPath()});
  if (entry == FFileLinks.end()) throw EFileManagerException("FileLink must exists");
  // The entry was looked up after EnsureFileInfo, whose insert could have invalidated it.
  // Detaching may erase the old file's entry, but that leaves an iterator to another entry valid.
  DetachFileLink(AFileLink);
  AFileLink->SetFileInfo(info);
  entry->second.Links.push_back(AFileLink);
  return true;
}

void TFileManager::DetachFileLink(const TFileLinkRef& AFileLink) {
  // FRegistryLock must be held. The local pointer keeps the info alive while DetachFileInfo erases
  // the registry's own references. The link still names its old info afterwards, so the caller
  // sets a new one or marks the link dropped.
  const auto info = AFileLink->FileInfo();
  if (!info) return;
  const auto entry = FFileLinks.find({info->AddOn().get(), info->RealPath()});
  if (entry == FFileLinks.end()) return;
  auto& links = entry->second.Links;
  links.erase(std::remove(links.begin(), links.end(), AFileLink), links.end());
  if (links.empty()) DetachFileInfo(*info);
}

void TFileManager::DetachFileInfo(const TFileInfo& AFileInfo) {
  if (AFileInfo.IsAddOn()) {
    const auto served = FAddOnFiles.find(AFileInfo.AddOn().get());
    if (served != FAddOnFiles.end()) {
      auto& infos = served->second;
      infos.erase(std::remove_if(infos.begin(), infos.end(), [&](const auto& AInfo) { return *AInfo == AFileInfo; }), infos.end());
      // An add-on stays in this index only while it serves a link, so a missing key means there is
      // nothing to re-examine.
      if (infos.empty()) FAddOnFiles.erase(served);
    }
  }
  FFileLinks.erase({AFileInfo.AddOn().get(), AFileInfo.RealPath()});
}

void TFileManager::DropLink(const TFileLinkRef& ALink, TDirectoryCache* AFolder, std::vector<std::exception_ptr>& AErrors) {
  // The link leaves its folder first, so a lookup from then on builds a new one. The registry
  // follows, and the subscribers come last, with no lock held, so they may request the same path
  // again. A null AFolder skips the first step.
  if (AFolder) {
    std::lock_guard lock(AFolder->FLock);
    auto& files = AFolder->FFiles;
    files.erase(std::remove(files.begin(), files.end(), ALink), files.end());
  }
  {
    std::lock_guard registry(FRegistryLock);
    DetachFileLink(ALink);
    ALink->MarkDropped(false);
  }
  ALink->DoDeleteFile(AErrors);
}

void TFileManager::ActualizeFileCache(const TFileLinkRef& ALink, TDirectoryCache* AFolder, bool AForce,
                                      std::vector<std::exception_ptr>& AErrors) {
  if (ALink->HasSubscribers()) {
    TFound found;
    if (TryFileInfo(*Layers(), FullForm(ALink->FullName()), false, found)) {
      // ChangeLink must stand first: with AForce in front the move would be skipped. AForce
      // reports a file whose content changed although the path still leads to the same one.
      if (ChangeLink(ALink, found) || AForce) ALink->DoUpdateFile(AErrors);
      return;
    }
  }
  // Unsubscribed links go even when the file is still there: the next request resolves anew.
  DropLink(ALink, AFolder, AErrors);
}

// --- files ---

bool TFileManager::FileExists(std::string_view FileName) { return GetFileLink(FileName) != nullptr; }

TFileLinkRef TFileManager::GetFileLink(std::string_view FileName) { return TryFileLink(TranslateFileName(FileName)); }

TFileLinkRef TFileManager::CreateFileLink(std::string_view AFileName) { return CreateFileLinkOf(TranslateFileName(AFileName)); }

TFileLinkRef TFileManager::CreateFileLinkOf(const std::string& RelativePath) {
  // Moving an existing link notifies its subscribers, which happens under the monitor only.
  std::lock_guard monitor(FMonitor);
  return EnsureFileLink(RelativePath, true);
}

std::unique_ptr<TStream> TFileManager::GetFileStream(std::string_view FileName, TStreamOptions Options) {
  const std::string relative = TranslateFileName(FileName);
  // A link dropped by a re-examination between the lookup and the opening is looked up again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    TFileLinkRef link = TryFileLink(relative);
    // Opening for writing creates a missing file; for reading, a missing file gives null.
    if (!link && Options.Contains(soNeedWrite)) link = CreateFileLinkOf(relative);
    if (!link) return nullptr;
    // A dropped link has no info, which leads to another attempt. The local pointer keeps the info
    // valid while the file is opened, even if the link moves meanwhile.
    if (const auto info = link->FileInfo()) return OpenFileInfo(*info, Options);
  }
  return nullptr;
}

namespace {

// The new content of a disk file, held in memory until committed.
class TReplacingFileStream : public TMemoryStream, public ICommitStream {
public:
  explicit TReplacingFileStream(std::string ATarget) : FTarget(std::move(ATarget)) {}

  // The target is not touched before this call. The whole buffer is written whatever the stream
  // position is, and an error while writing leaves before the replacement is committed.
  void Commit() override {
    TReplacingFile replacing(FTarget);
    replacing.OpenStream()->WriteBuffer(Memory(), GetSize());
    replacing.Commit();
  }

private:
  std::string FTarget;  // real path
};

}  // namespace

std::unique_ptr<TStream> TFileManager::GetReplacingStream(std::string_view FileName) {
  const std::string relative = TranslateFileName(FileName);
  for (int attempt = 0; attempt < 3; ++attempt) {
    TFileLinkRef link = TryFileLink(relative);
    // A missing file is created at once, so it exists even if the stream is never committed.
    if (!link) link = CreateFileLinkOf(relative);
    if (!link) return nullptr;
    if (const auto info = link->FileInfo()) {
      if (info->IsAddOn()) return OpenFileInfo(*info, {soNeedWrite});
      // The target path is fixed here; a later move of the link does not redirect the commit. A
      // member of an add-on gets its own writing stream above instead.
      return std::make_unique<TReplacingFileStream>(ResolveRealPath(ToRealPath(info->RealPath())));
    }
  }
  return nullptr;
}

void TFileManager::DeleteFile(std::string_view AFileName) {
  const std::string relative = TranslateFileName(AFileName);
  const TFileLinkRef link = TryFileLink(relative);
  if (!link) return;
  const auto info = link->FileInfo();
  if (!info) return;
  if (info->IsAddOn()) throw ENotImplemented("Deleting a file from the addon is not yet implemented.");
  DeleteRealFile(ToRealPath(info->RealPath()));
  // Once the newest file is gone the path may resolve to one in an older layer or an add-on. A
  // subscribed link then moves there and hears FileUpdated; without such a file it is dropped.
  ExternalFileChange(relative);
}

// --- re-examination ---

template <typename TVisit>
void TFileManager::VisitFolder(const std::shared_ptr<TDirectoryCache>& AFolder, TVisit& AVisit,
                               std::vector<std::exception_ptr>& AErrors) {
  std::vector<TFileLinkRef> files;
  std::vector<std::shared_ptr<TDirectoryCache>> folders;
  {
    // The lists are copied because AVisit locks this folder and removes links from it.
    std::lock_guard lock(AFolder->FLock);
    files = AFolder->FFiles;
    folders = AFolder->FFolders;
  }
  // One link's failing subscriber must not leave the links after it stale.
  for (std::size_t i = files.size(); i-- > 0;) Collect(AErrors, [&] { AVisit(files[i], AFolder.get()); });
  for (std::size_t i = folders.size(); i-- > 0;) {
    const auto& folder = folders[i];
    // Sub-folders are visited before the emptiness test, so a branch whose links are all dropped
    // disappears from the bottom up. AFolder itself stays.
    VisitFolder(folder, AVisit, AErrors);
    std::lock_guard parentLock(AFolder->FLock);
    std::lock_guard lock(folder->FLock);
    // Another thread may have added a link since the visit, so emptiness is tested under both
    // locks, taken parent before child.
    if (!folder->FFiles.empty() || !folder->FFolders.empty() || folder->FDetached) continue;
    // A lookup that fetched this folder before its removal sees the mark and walks again; without
    // it the link would land in a folder nobody can reach.
    folder->FDetached = true;
    auto& siblings = AFolder->FFolders;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), folder), siblings.end());
  }
}

template <typename TRecord, typename TRun>
void TFileManager::Reexamine(std::string_view AFunction, TRecord&& ARecord, TRun&& ARun) {
  std::lock_guard monitor(FMonitor);
  // While a batch is open the change is only recorded. Otherwise it runs now, and the first error
  // is raised after all links were handled.
  if (FBatchProcessor) {
    ARecord(*FBatchProcessor);
    return;
  }
  std::vector<std::exception_ptr> errors;
  ARun(errors);
  RaiseFirst(errors, AFunction);
}

void TFileManager::ExternalFileChange(const std::string& AFileName) {
  // AFileName must be a normal form already, since it is used as the cache key without
  // translation.
  Reexamine(
      "ExternalFileChange", [&](TFileManagerBatchConnection& ABatch) { ABatch.ChangeFile(AFileName); },
      [&](std::vector<std::exception_ptr>& AErrors) { RunExternalFileChange(AFileName, AErrors); });
}

void TFileManager::RunExternalFileChange(const std::string& AFileName, std::vector<std::exception_ptr>& AErrors) {
  std::shared_ptr<TDirectoryCache> folder;
  TFileLinkRef link;
  // An uncached path has no answer that could be stale, so it needs no work. The re-examination is
  // forced because the path usually still names the same file.
  if (FCache->TryGetFileData(AFileName, folder, link)) ActualizeFileCache(link, folder.get(), true, AErrors);
}

void TFileManager::DoResetFileAfterConnect(const TFolderConnect& AConnect) {
  Reexamine(
      "ConnectDirectoryAs", [&](TFileManagerBatchConnection& ABatch) { ABatch.ConnectDirectory(AConnect); },
      [&](std::vector<std::exception_ptr>& AErrors) { RunResetAfterConnect(AConnect, AErrors); });
}

void TFileManager::DoResetFileAfterDisconnect(const TAddOnRef& AAddOn) {
  Reexamine(
      "DisconnectAddOn", [&](TFileManagerBatchConnection& ABatch) { ABatch.DisconnectAddOn(AAddOn); },
      [&](std::vector<std::exception_ptr>& AErrors) { RunResetAfterDisconnect(AAddOn, AErrors); });
}

void TFileManager::DoResetFileAfterDisconnect(const std::string& ARelativeRoot) {
  Reexamine(
      "DisconnectDirectory", [&](TFileManagerBatchConnection& ABatch) { ABatch.DisconnectDirectory(ARelativeRoot); },
      [&](std::vector<std::exception_ptr>& AErrors) { RunResetAfterDisconnect(ARelativeRoot, AErrors); });
}

void TFileManager::RunResetAfterConnect(const TFolderConnect& AConnect, std::vector<std::exception_ptr>& AErrors) {
  // No cached folder at this root means no link the new connection could affect.
  const auto root = FCache->GetDirectory(TranslateFileName(AConnect.Root));
  if (!root) return;
  auto visit = [&](const TFileLinkRef& ALink, TDirectoryCache* AFolder) {
    // An unsubscribed link is dropped without testing the new folder; the next request resolves
    // it.
    if (!ALink->HasSubscribers()) {
      DropLink(ALink, AFolder, AErrors);
      return;
    }
    const std::string full = FullForm(ALink->FullName());
    if (!full.starts_with(AConnect.Root)) return;
    std::string real = ExpandFileNameEx(AConnect.Folder, std::string_view(full).substr(AConnect.Root.size()));
    // Only the new folder is tested, not all layers, because the newest connection wins wherever
    // it has the file. ChangeLink returns false when the link already names that file, and nobody
    // is called.
    if (IsDiskFile(real) && ChangeLink(ALink, {nullptr, std::move(real)})) ALink->DoUpdateFile(AErrors);
  };
  VisitFolder(root, visit, AErrors);
}

void TFileManager::RunResetAfterDisconnect(const std::string& ARelativeRoot, std::vector<std::exception_ptr>& AErrors) {
  const auto root = FCache->GetDirectory(ARelativeRoot);
  if (!root) return;
  // Unlike after a connect, each subscribed link is resolved through all remaining layers, because
  // the file that now shows may be in any of them.
  auto visit = [&](const TFileLinkRef& ALink, TDirectoryCache* AFolder) { ActualizeFileCache(ALink, AFolder, false, AErrors); };
  VisitFolder(root, visit, AErrors);
}

void TFileManager::RunResetAfterDisconnect(const TAddOnRef& AAddOn, std::vector<std::exception_ptr>& AErrors) {
  std::vector<std::shared_ptr<TFileInfo>> infos;
  {
    std::lock_guard registry(FRegistryLock);
    const auto served = FAddOnFiles.find(AAddOn.get());
    if (served == FAddOnFiles.end()) return;
    // Copied because moving or dropping links edits this list. The lock must be released before
    // subscribers are called.
    infos = served->second;
  }
  for (std::size_t i = infos.size(); i-- > 0;) {
    std::vector<TFileLinkRef> links;
    {
      std::lock_guard registry(FRegistryLock);
      // Looked up anew for each file, since handling the earlier links may have removed entries. A
      // missing entry is collected as an error and the other files still get their turn.
      const auto entry = FFileLinks.find({AAddOn.get(), infos[i]->RealPath()});
      if (entry == FFileLinks.end()) {
        AErrors.push_back(std::make_exception_ptr(EFileManagerException("Addon file not cashed: " + infos[i]->RealPath())));
        continue;
      }
      links = entry->second.Links;
    }
    for (std::size_t j = links.size(); j-- > 0;) {
      Collect(AErrors, [&] {
        std::shared_ptr<TDirectoryCache> folder;
        TFileLinkRef cached;
        // The path may meanwhile have no link or a different one in the cache. Treating this link
        // as cached would then act on the wrong folder entry.
        if (!FCache->TryGetFileData(links[j]->FullName(), folder, cached) || cached != links[j])
          throw EFileManagerException("File not cached: " + links[j]->FullName());
        ActualizeFileCache(links[j], folder.get(), false, AErrors);
      });
    }
  }
}

// --- listing ---

int TFileManager::GetFilesInDir(std::string_view Directory, TFileMask FileMask, TFileTypes FileType,
                                std::vector<std::string>& List) {
  const auto layers = Layers();
  const std::string folder = FullFileName(Directory);
  const std::string prefix = TranslateFileName(folder);
  // File names are folded before they are compared, so the mask must be folded as well.
  TFileMask mask(FoldCase(FileMask.Mask()));
  std::vector<std::string> entries;
  const bool folders = FileType == ftFolders || FileType == ftAllInFolder;

  // Every layer is listed, and a name found in several of them is reduced to one entry at the end.
  for (const auto& connect : layers->FolderConnects) {
    if (folder.starts_with(connect.Root)) {
      const std::string real = ExpandFileNameEx(connect.Folder, std::string_view(folder).substr(connect.Root.size()));
      ListRealFolder(real, "", mask, FileType, 0, entries);
    } else if (folders && connect.Root.size() > folder.size() && connect.Root.starts_with(folder)) {
      // A connection below the listed folder shows as a folder even if none exists on disk: for
      // "\game\" and Root "\game\data\maps\" the entry is "data\".
      entries.push_back(FirstSegment(std::string_view(connect.Root).substr(folder.size())) + "\\");
    }
  }
  ListRealFolder(folder, "", mask, FileType, 0, entries);
  for (const auto& addOn : layers->LoadedAddOns) {
    if (folder.starts_with(addOn.Root)) {
      ListAddOn(*addOn.AddOn, folder.substr(addOn.Root.size()), mask, FileType, entries);
    } else if (addOn.Root.size() > folder.size() && addOn.Root.starts_with(folder)) {
      const std::string below = addOn.Root.substr(folder.size());
      if (FileType == ftFolders) {
        entries.push_back(FirstSegment(below) + "\\");
      } else if (FileType == ftFilesInSubfolders) {
        std::vector<std::string> members;
        addOn.AddOn->GetFileList(members);
        for (const auto& member : members) {
          const std::string name = FoldPath(member);
          // The mask is tested on the last segment. Without a "\" rfind gives npos, and adding 1
          // wraps to 0, so the whole name is taken. With the mount "maps\" below the listed
          // folder, the member "a.txt" is listed as "maps\a.txt".
          if (mask.Compare(name.substr(name.rfind('\\') + 1))) entries.push_back(below + name);
        }
      }
    }
  }

  // unique removes only neighbouring duplicates, so sorting has to use the same comparison.
  std::sort(entries.begin(), entries.end(), [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  entries.erase(std::unique(entries.begin(), entries.end(), [](const std::string& A, const std::string& B) { return CompareText(A, B) == 0; }),
                entries.end());
  for (const auto& entry : entries) List.push_back(prefix + entry);
  // Names are appended to what List already holds, and the count covers just this call's entries.
  return static_cast<int>(entries.size());
}

void TFileManager::ListRealFolder(const std::string& AFolder, const std::string& ARelative, TFileMask& AMask, TFileTypes AType,
                                  int ADepth, std::vector<std::string>& AEntries) {
  if (HasMountSegment(AFolder)) return;
  const std::string real = ToRealPath(AFolder);
  // A listing shows the disk as it is now: a file put there behind our back (a save copied
  // into the saves folder) is listed, and can be opened, at once.
  if (ADepth == 0) DropRealPathCacheOf(real);
  for (const TRealDirEntry& entry : ListRealDirectory(real)) {
    const std::string name = FoldCase(entry.Name);
    // Such names cannot be reached by a virtual path.
    if (name.find('\\') != std::string::npos || name.starts_with(':')) continue;
    if (!entry.IsFolder) {
      if (AType != ftFolders && AMask.Compare(name)) AEntries.push_back(ARelative + name);
    } else if (AType == ftFolders) {
      // The mask selects folders only when folders alone are asked for. In the branches below,
      // sub-folders are listed or entered whatever their names are.
      if (AMask.Compare(name)) AEntries.push_back(ARelative + name + "\\");
    } else if (AType == ftAllInFolder) {
      AEntries.push_back(ARelative + name + "\\");
    } else if (AType == ftFilesInSubfolders && ADepth < kMaxListingDepth) {
      // ARelative grows with each level, so entries stay relative to the folder first asked for.
      // That folder has depth 0, and files are listed down to depth 32.
      ListRealFolder(WithDelimiter(AFolder) + name + "\\", ARelative + name + "\\", AMask, AType, ADepth + 1, AEntries);
    }
  }
}

void TFileManager::ListAddOn(IAddOn& AAddOn, const std::string& ARest, TFileMask& AMask, TFileTypes AType,
                             std::vector<std::string>& AEntries) {
  std::vector<std::string> members;
  AAddOn.GetFileList(members);
  for (const auto& member : members) {
    const std::string name = FoldPath(member);
    // ARest is empty or ends in "\", so the prefix test matches whole segments. A member equal to
    // ARest is the folder itself and has no name left to list.
    if (name.size() <= ARest.size() || !name.starts_with(ARest)) continue;
    const std::string tail = name.substr(ARest.size());
    const std::size_t slash = tail.find('\\');
    if (slash == std::string::npos) {
      if (AType != ftFolders && AMask.Compare(tail)) AEntries.push_back(tail);
    } else if (AType == ftFolders || AType == ftAllInFolder) {
      // An add-on lists members and no folders, so folders come from the paths: with ARest
      // "maps\", "maps\town\a.txt" gives "town\". Several members may give the same folder; the
      // caller removes the repeats.
      const std::string first = tail.substr(0, slash);
      if (!first.empty() && AMask.Compare(first)) AEntries.push_back(first + "\\");
    } else if (AType == ftFilesInSubfolders) {
      if (AMask.Compare(tail.substr(tail.rfind('\\') + 1))) AEntries.push_back(tail);
    }
  }
}

// --- batches ---

void TFileManagerBatchConnection::BeginUpdate(TFileManager& AManager) {
  // The monitor stays locked until EndUpdate, which must therefore run on the same thread. Layer
  // changes on other threads wait until then.
  AManager.FMonitor.lock();
  FManager = &AManager;
  FPrevBatch = AManager.FBatchProcessor;
  // Only the outermost batch receives the changes; a nested one leaves them to it and stays empty.
  if (!FPrevBatch) AManager.FBatchProcessor = this;
  FConnectedFolders.clear();
  FDisconnectedAddOns.clear();
  FDisconnectedFolders.clear();
  FChangedFiles.clear();
}

void TFileManagerBatchConnection::EndUpdate() {
  if (!FManager) throw EFileManagerException("Error Message");
  TFileManager& manager = *FManager;
  // Cleared before anything can raise, so the destructor does not end the batch and release the
  // monitor a second time.
  FManager = nullptr;
  // Takes over the lock from BeginUpdate and releases it on every way out, including an exception.
  std::unique_lock monitor(manager.FMonitor, std::adopt_lock);
  if (manager.FBatchProcessor != this && manager.FBatchProcessor != FPrevBatch) throw EFileManagerException("Error Message");
  if (FPrevBatch) return;
  // Reset before the work starts, so a change made by a subscriber is carried out at once and not
  // added to the lists being walked here.
  manager.FBatchProcessor = nullptr;
  std::vector<std::exception_ptr> errors;
  // Each Collect may gain errors inside the run as well as one thrown out of it. One failing entry
  // does not stop the rest.
  for (const auto& addOn : FDisconnectedAddOns) Collect(errors, [&] { manager.RunResetAfterDisconnect(addOn, errors); });
  for (const auto& root : FDisconnectedFolders) Collect(errors, [&] { manager.RunResetAfterDisconnect(root, errors); });
  // Kept in the order of connecting: when two new folders have the same file, the later one is
  // examined last and wins, as in a normal lookup.
  for (const auto& connect : FConnectedFolders) Collect(errors, [&] { manager.RunResetAfterConnect(connect, errors); });
  for (const auto& file : FChangedFiles) Collect(errors, [&] { manager.RunExternalFileChange(file, errors); });
  FConnectedFolders.clear();
  FDisconnectedAddOns.clear();
  FDisconnectedFolders.clear();
  FChangedFiles.clear();
  RaiseFirst(errors, "EndUpdate");
}

TFileManagerBatchConnection::~TFileManagerBatchConnection() {
  // FManager is null before BeginUpdate and after EndUpdate, so a batch already ended does nothing
  // here.
  if (!FManager) return;
  try {
    EndUpdate();
  } catch (...) {
    LogFileManagerError("EndUpdate", std::current_exception());
  }
}

void TFileManagerBatchConnection::ConnectDirectory(const TFolderConnect& AFolder) {
  const std::string root = FManager->TranslateFileName(AFolder.Root);
  // A recorded disconnection of the same root will resolve every link below it through the final
  // layers, so the connection needs no pass of its own.
  if (std::find(FDisconnectedFolders.begin(), FDisconnectedFolders.end(), root) != FDisconnectedFolders.end()) return;
  FConnectedFolders.push_back(AFolder);
}

void TFileManagerBatchConnection::DisconnectAddOn(const TAddOnRef& AAddOn) {
  // Links are resolved against the layers as they are at the end, so one pass per add-on is enough
  // however often it was recorded.
  if (std::find(FDisconnectedAddOns.begin(), FDisconnectedAddOns.end(), AAddOn) == FDisconnectedAddOns.end())
    FDisconnectedAddOns.push_back(AAddOn);
}

void TFileManagerBatchConnection::DisconnectDirectory(const std::string& ARelativePath) {
  if (std::find(FDisconnectedFolders.begin(), FDisconnectedFolders.end(), ARelativePath) == FDisconnectedFolders.end())
    FDisconnectedFolders.push_back(ARelativePath);
  // Examining the root resolves every link below it through all layers, new ones included.
  const std::string full = WithDelimiter(FManager->FullForm(ARelativePath));
  // Connections hold full roots with a trailing "\", so the relative path was brought to that form
  // for the comparison.
  std::erase_if(FConnectedFolders, [&](const TFolderConnect& AConnect) { return AConnect.Root == full; });
}

void TFileManagerBatchConnection::ChangeFile(const std::string& ARelativePath) {
  // Recording a file once keeps its subscribers from hearing the same forced update several times
  // in one batch.
  if (std::find(FChangedFiles.begin(), FChangedFiles.end(), ARelativePath) == FChangedFiles.end())
    FChangedFiles.push_back(ARelativePath);
}
