/*
 * Keeps a tree of virtual folders, addressed by backslash-separated paths, whose leaves are file
 * links that others subscribe to. A path is split into segments, the folder walk finds or creates
 * one level per segment, and the last segment names the link in that folder's sorted list. A link
 * pairs its full name with the file information behind it now, so that information can be swapped
 * while holders keep the same link. Changes of state and notifications are separate calls:
 * SetFileInfo and MarkDropped alter the link, DoUpdateFile and DoDeleteFile run the subscribers'
 * handlers. Each folder and each link guards its own data with its own FLock, and handlers run
 * outside it.
 */
#include "FileManagerUtils/FileLinks.h"

#include <algorithm>

#include "FileManagerUtils/FileManager.h"
#include "core/Streams.h"

namespace {

std::string LastSegment(const std::string& APath) {
  const std::size_t slash = APath.rfind('\\');
  return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

}  // namespace

// The views point into APath, so its text must outlive the result. Empty segments are kept:
// "maps\a.ini" gives "maps" and "a.ini", while "maps\" gives "maps" and "". An empty path gives no
// segments at all.
std::vector<std::string_view> SplitVirtualPath(std::string_view APath) {
  std::vector<std::string_view> result;
  if (APath.empty()) return result;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = APath.find('\\', start);
    if (end == std::string_view::npos) {
      result.push_back(APath.substr(start));
      return result;
    }
    result.push_back(APath.substr(start, end - start));
    start = end + 1;
  }
}

// --- TFileLink ---

TFileLink::TFileLink(std::shared_ptr<TFileInfo> AFileInfo, std::string AFullName, TFileManager* AFileManager)
    : TNamedObject(LastSegment(AFullName), AFileManager), FFullName(std::move(AFullName)), FFileInfo(std::move(AFileInfo)) {}

std::shared_ptr<TFileInfo> TFileLink::FileInfo() const {
  std::lock_guard lock(FLock);
  return FFileInfo;
}

bool TFileLink::IsAddOn() const {
  std::lock_guard lock(FLock);
  return FFileInfo && FFileInfo->IsAddOn();
}

bool TFileLink::IsDropped() const {
  std::lock_guard lock(FLock);
  return FDropped;
}

// Returns false once the link is dropped, so a caller learns that no notification will follow.
// Subscribing an equal container twice keeps one entry and still returns true.
bool TFileLink::Subscribe(const TObjectContainer& AContainer) {
  std::lock_guard lock(FLock);
  if (FDropped) return false;
  if (std::find(FSubscriptions.begin(), FSubscriptions.end(), AContainer) == FSubscriptions.end())
    FSubscriptions.push_back(AContainer);
  return true;
}

void TFileLink::Unsubscribe(const TObjectContainer& AContainer) {
  // Taking FNotifying first makes a call from another thread wait until a running notification
  // ends, so after the return the container's handlers are no longer in use. The order FNotifying,
  // then FLock, is the same in the notifying methods; reversing it here could deadlock.
  std::lock_guard notifying(FNotifying);
  std::lock_guard lock(FLock);
  const auto found = std::find(FSubscriptions.begin(), FSubscriptions.end(), AContainer);
  if (found != FSubscriptions.end()) FSubscriptions.erase(found);
}

bool TFileLink::HasSubscribers() const {
  std::lock_guard lock(FLock);
  return !FSubscriptions.empty();
}

// Opens the current file information directly, or has the manager look the full name up when the
// link holds none. Gives null when there is neither information nor manager.
std::unique_ptr<TStream> TFileLink::GetFileStream(TStreamOptions Options) {
  std::shared_ptr<TFileInfo> info;
  TFileManager* manager;
  {
    // The copy of the shared pointer keeps the information alive if SetFileInfo or MarkDropped
    // replaces it during the open, which runs without the lock.
    std::lock_guard lock(FLock);
    info = FFileInfo;
    manager = FFileManager;
  }
  if (info) return TFileManager::OpenFileInfo(*info, Options);
  if (!manager) return nullptr;
  return manager->GetFileStream(FFullName, Options);
}

// Swaps the information without telling anyone; subscribers hear of it only through DoUpdateFile.
void TFileLink::SetFileInfo(std::shared_ptr<TFileInfo> AFileInfo) {
  std::lock_guard lock(FLock);
  FFileInfo = std::move(AFileInfo);
}

// Ends the link for new subscribers but leaves the present ones in place for DoDeleteFile to
// notify. The manager pointer is cleared only when AManagerGone is set; otherwise GetFileStream
// can still look the name up.
void TFileLink::MarkDropped(bool AManagerGone) {
  std::lock_guard lock(FLock);
  FDropped = true;
  FFileInfo.reset();
  if (AManagerGone) FFileManager = nullptr;
}

// Runs the handlers from the newest subscription to the oldest. An exception is stored in AErrors
// so that the remaining subscribers are still told.
void TFileLink::DoUpdateFile(std::vector<std::exception_ptr>& AErrors) {
  std::lock_guard notifying(FNotifying);
  std::vector<TObjectContainer> subscriptions;
  {
    std::lock_guard lock(FLock);
    // Working on a copy lets handlers change the subscriptions without disturbing the loop; one
    // added meanwhile is not called in this round.
    subscriptions = FSubscriptions;
  }
  for (std::size_t i = subscriptions.size(); i-- > 0;) {
    const TObjectContainer& container = subscriptions[i];
    {
      // A handler that ran before may have unsubscribed this one.
      std::lock_guard lock(FLock);
      if (std::find(FSubscriptions.begin(), FSubscriptions.end(), container) == FSubscriptions.end()) continue;
    }
    if (!container.FileUpdated) continue;
    try {
      container.FileUpdated(container.UserValue);
    } catch (...) {
      AErrors.push_back(std::current_exception());
    }
  }
}

// Each subscription is removed before its handler runs, newest first, so it is told once and the
// list ends empty. MarkDropped belongs before this call: Subscribe then refuses, and a handler
// cannot prolong the loop by subscribing again.
void TFileLink::DoDeleteFile(std::vector<std::exception_ptr>& AErrors) {
  std::lock_guard notifying(FNotifying);
  while (true) {
    TObjectContainer container;
    {
      std::lock_guard lock(FLock);
      if (FSubscriptions.empty()) break;
      container = FSubscriptions.back();
      FSubscriptions.pop_back();
    }
    if (!container.FileDeleted) continue;
    try {
      container.FileDeleted(container.UserValue);
    } catch (...) {
      AErrors.push_back(std::current_exception());
    }
  }
}

// --- TDirectoryCache ---

bool TDirectoryCache::FindFile(std::string_view S, int& AIndex) const {
  // Binary search, which relies on FFiles staying sorted by name; the caller holds FLock. On a
  // miss AIndex is the place to insert: with "a" and "c" stored, "b" gives false and index 1.
  const auto found = std::lower_bound(FFiles.begin(), FFiles.end(), S,
                                      [](const TFileLinkRef& ALink, std::string_view AName) { return ALink->Name() < AName; });
  AIndex = static_cast<int>(found - FFiles.begin());
  return found != FFiles.end() && (*found)->Name() == S;
}

bool TDirectoryCache::FindFolder(std::string_view S, int& AIndex) const {
  const auto found = std::lower_bound(FFolders.begin(), FFolders.end(), S,
                                      [](const std::shared_ptr<TDirectoryCache>& AFolder, std::string_view AName) { return AFolder->Name() < AName; });
  AIndex = static_cast<int>(found - FFolders.begin());
  return found != FFolders.end() && (*found)->Name() == S;
}

// Walks the first ACount segments, creating the folders that are missing, and returns the last
// one; with ACount 0 that is this folder. Only one folder is locked at a time, so the result may
// be detached before the caller locks it, and the caller has to check FDetached again.
std::shared_ptr<TDirectoryCache> TDirectoryCache::ForceDirectory(const std::vector<std::string_view>& ASegments, std::size_t ACount) {
  // A folder emptied and detached meanwhile by a re-examination sends the walk back to the top.
  while (true) {
    std::shared_ptr<TDirectoryCache> current = shared_from_this();
    std::size_t i = 0;
    for (; i < ACount; ++i) {
      const std::string_view segment = ASegments[i];
      std::shared_ptr<TDirectoryCache> next;
      {
        std::lock_guard lock(current->FLock);
        if (current->FDetached) break;
        int index;
        if (current->FindFolder(segment, index)) {
          next = current->FFolders[index];
        } else {
          int fileIndex;
          // A file and a folder may not share a name within one folder; InsertFileLocked keeps the
          // same rule from the other side.
          if (current->FindFile(segment, fileIndex))
            throw EFileManagerException("Есть файл с названием: " + current->FName + "\\" + std::string(segment) +
                                        ". Нельзя создать папку с таким же названием.");
          next = std::make_shared<TDirectoryCache>(std::string(segment), FFileManager);
          current->FFolders.insert(current->FFolders.begin() + index, next);
        }
      }
      current = std::move(next);
    }
    if (i == ACount) return current;
  }
}

// The caller holds this folder's FLock, so the index found stays valid up to the insertion and the
// list stays sorted.
void TDirectoryCache::InsertFileLocked(std::string_view ASegment, const TFileLinkRef& ALink, std::string_view AFullName) {
  int index;
  if (FindFile(ASegment, index)) throw EFileManagerException("Уже есть файл с названием: " + std::string(AFullName));
  int folderIndex;
  if (FindFolder(ASegment, folderIndex))
    throw EFileManagerException("Есть каталог с названием: " + std::string(AFullName) + ". Нельзя создать файл с таким же названием.");
  FFiles.insert(FFiles.begin() + index, ALink);
}

void TDirectoryCache::AddFileLink(std::string_view Name, const TFileLinkRef& ACache) {
  const std::vector<std::string_view> segments = SplitVirtualPath(Name);
  if (segments.empty()) throw EFileManagerException("Empty file name");
  while (true) {
    const auto folder = ForceDirectory(segments, segments.size() - 1);
    std::lock_guard lock(folder->FLock);
    // Adding to a detached folder would lose the link, as the tree no longer reaches it. The check
    // and the insertion share one lock, and a detached folder sends the path through
    // ForceDirectory again.
    if (folder->FDetached) continue;
    folder->InsertFileLocked(segments.back(), ACache, Name);
    return;
  }
}

std::shared_ptr<TDirectoryCache> TDirectoryCache::GetDirectory(std::string_view Name) {
  std::vector<std::string_view> segments = SplitVirtualPath(Name);
  // One trailing backslash is ignored, so "maps\" and "maps" name the same folder. An empty path
  // gives this folder itself.
  if (!segments.empty() && segments.back().empty()) segments.pop_back();
  return GetDirectory(segments);
}

std::shared_ptr<TDirectoryCache> TDirectoryCache::GetDirectory(const std::vector<std::string_view>& ASegments) {
  std::shared_ptr<TDirectoryCache> current = shared_from_this();
  for (const std::string_view segment : ASegments) {
    std::lock_guard lock(current->FLock);
    int index;
    if (!current->FindFolder(segment, index)) return nullptr;
    current = current->FFolders[index];
  }
  return current;
}

// AFolder is set as soon as the folder is found, even if the file is then missing and the result
// is false.
bool TDirectoryCache::TryGetFileData(std::string_view AName, std::shared_ptr<TDirectoryCache>& AFolder, TFileLinkRef& ALink) {
  std::vector<std::string_view> segments = SplitVirtualPath(AName);
  if (segments.empty()) return false;
  const std::string_view last = segments.back();
  segments.pop_back();
  AFolder = GetDirectory(segments);
  if (!AFolder) return false;
  std::lock_guard lock(AFolder->FLock);
  int index;
  if (!AFolder->FindFile(last, index)) return false;
  ALink = AFolder->FFiles[index];
  return true;
}

bool TDirectoryCache::TryFileLink(std::string_view Name, TFileLinkRef& ALink) {
  std::shared_ptr<TDirectoryCache> folder;
  return TryGetFileData(Name, folder, ALink);
}

TFileLinkRef TDirectoryCache::GetFileCache(std::string_view Name) {
  TFileLinkRef link;
  TryFileLink(Name, link);
  return link;
}

int TDirectoryCache::GetFilesCount() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FFiles.size());
}

int TDirectoryCache::GetFoldersCount() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FFolders.size());
}

bool TDirectoryCache::IsEmpty() const {
  // Both lists are read under one lock; asking for the two counts in turn could mix two different
  // states.
  std::lock_guard lock(FLock);
  return FFiles.empty() && FFolders.empty();
}

// Empties this folder and appends the links of the whole subtree to ALinks, those of subfolders
// before its own. This folder stays usable, while the ones below it are detached.
void TDirectoryCache::TakeAll(std::vector<TFileLinkRef>& ALinks) {
  std::vector<std::shared_ptr<TDirectoryCache>> folders;
  std::vector<TFileLinkRef> files;
  {
    std::lock_guard lock(FLock);
    folders.swap(FFolders);
    files.swap(FFiles);
  }
  for (const auto& folder : folders) {
    {
      std::lock_guard lock(folder->FLock);
      // The flag must be set before the subfolder is emptied: a file added earlier is still
      // collected below, and a later attempt sees the flag and starts again from the top.
      folder->FDetached = true;
    }
    folder->TakeAll(ALinks);
  }
  ALinks.insert(ALinks.end(), files.begin(), files.end());
}
