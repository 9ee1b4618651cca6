#pragma once
// Resolved files of the virtual file system: file infos, file links with their subscribers,
// and the tree of cached folders that holds the links.

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "FileManagerUtils/AddOn.h"

class TFileManager;
class TStream;

// Called with the subscriber's user value.
using TFileNotifyProc = void (*)(void* AUserValue);

// One subscription to a file link; equal when all three fields are equal.
struct TObjectContainer {
  void* UserValue = nullptr;
  TFileNotifyProc FileUpdated = nullptr;  // the file behind the path changed
  TFileNotifyProc FileDeleted = nullptr;  // the link is gone; do not use it any more
  bool operator==(const TObjectContainer&) const = default;
};

// One real file: a disk file (real path in the program form) or a member of an add-on.
class TFileInfo {
public:
  TFileInfo(TAddOnRef AAddOn, std::string ARealPath) : FAddOn(std::move(AAddOn)), FRealPath(std::move(ARealPath)) {}
  const TAddOnRef& AddOn() const { return FAddOn; }
  // The disk path, or the member name inside the add-on.
  const std::string& RealPath() const { return FRealPath; }
  bool IsAddOn() const { return FAddOn != nullptr; }
  bool operator==(const TFileInfo& AOther) const { return FAddOn == AOther.FAddOn && FRealPath == AOther.FRealPath; }

private:
  TAddOnRef FAddOn;
  std::string FRealPath;
};

// A node of the cache tree: one path segment of the manager that owns it.
class TNamedObject {
public:
  TNamedObject(std::string AName, TFileManager* AFileManager) : FName(std::move(AName)), FFileManager(AFileManager) {}
  virtual ~TNamedObject() = default;
  const std::string& Name() const { return FName; }

protected:
  std::string FName;
  TFileManager* FFileManager;
};

// One resolved virtual file. Readers subscribe to hear when the file behind the path changes
// or disappears. Callers hold links by shared_ptr; a link dropped by the manager stays valid
// to hold, and reading it reads what its path names now.
class TFileLink : public TNamedObject {
public:
  TFileLink(std::shared_ptr<TFileInfo> AFileInfo, std::string AFullName, TFileManager* AFileManager);

  // The normal form of the virtual path.
  const std::string& FullName() const { return FFullName; }
  // The file it resolves to now; none once dropped.
  std::shared_ptr<TFileInfo> FileInfo() const;
  bool IsAddOn() const;
  // Whether the manager has let go of the link (its subscribers heard FileDeleted).
  bool IsDropped() const;

  // Adds the container unless an equal one is there; false when the link was dropped
  // meanwhile (look the path up again).
  bool Subscribe(const TObjectContainer& AContainer);
  // Removes an equal container. Waits while the link's subscribers are being called on
  // another thread, so the subscriber may go away once this returns.
  void Unsubscribe(const TObjectContainer& AContainer);
  bool HasSubscribers() const;

  // The file's stream (the caller owns it), or none when the path names no file any more.
  std::unique_ptr<TStream> GetFileStream(TStreamOptions Options);

private:
  friend class TFileManager;

  void SetFileInfo(std::shared_ptr<TFileInfo> AFileInfo);
  // Marks the link dropped; AManagerGone also forgets the manager.
  void MarkDropped(bool AManagerGone);
  // FileUpdated of every subscriber from the last to the first; errors are collected.
  void DoUpdateFile(std::vector<std::exception_ptr>& AErrors);
  // FileDeleted of every subscriber from the last to the first, removing each.
  void DoDeleteFile(std::vector<std::exception_ptr>& AErrors);

  const std::string FFullName;
  mutable std::mutex FLock;  // guards the fields below
  std::recursive_mutex FNotifying;  // held while subscribers are called
  std::shared_ptr<TFileInfo> FFileInfo;
  std::vector<TObjectContainer> FSubscriptions;
  bool FDropped = false;
};

using TFileLinkRef = std::shared_ptr<TFileLink>;

// One cached virtual folder: its sub-folders and links, each sorted by name. Each folder has
// its own lock; a walk holds one folder's lock at a time, parent before child.
class TDirectoryCache : public TNamedObject, public std::enable_shared_from_this<TDirectoryCache> {
public:
  TDirectoryCache(std::string AName, TFileManager* AFileManager) : TNamedObject(std::move(AName), AFileManager) {}

  // Places ACache at the normal form Name, creating the folders on the way; raises
  // EFileManagerException when a file and a folder would share a name or the link exists.
  void AddFileLink(std::string_view Name, const TFileLinkRef& ACache);
  // The cached folder of a folder path ("" is this folder; a trailing "\" is ignored).
  std::shared_ptr<TDirectoryCache> GetDirectory(std::string_view Name);
  std::shared_ptr<TDirectoryCache> GetDirectory(const std::vector<std::string_view>& ASegments);
  bool TryFileLink(std::string_view Name, TFileLinkRef& ALink);
  TFileLinkRef GetFileCache(std::string_view Name);

  int GetFilesCount() const;
  int GetFoldersCount() const;
  bool IsEmpty() const;

private:
  friend class TFileManager;

  // Binary search; when absent, AIndex is where the name would go. The lock must be held.
  bool FindFile(std::string_view S, int& AIndex) const;
  bool FindFolder(std::string_view S, int& AIndex) const;
  // The folder of the first ACount segments, created where missing.
  std::shared_ptr<TDirectoryCache> ForceDirectory(const std::vector<std::string_view>& ASegments, std::size_t ACount);
  // Inserts the link named ASegment; the lock must be held.
  void InsertFileLocked(std::string_view ASegment, const TFileLinkRef& ALink, std::string_view AFullName);
  // The folder holding the file of a normal form and the link, when cached.
  bool TryGetFileData(std::string_view AName, std::shared_ptr<TDirectoryCache>& AFolder, TFileLinkRef& ALink);
  // Empties the folder and its sub-folders (which are marked detached) into ALinks.
  void TakeAll(std::vector<TFileLinkRef>& ALinks);

  mutable std::mutex FLock;  // guards the fields below
  std::vector<std::shared_ptr<TDirectoryCache>> FFolders;
  std::vector<TFileLinkRef> FFiles;
  bool FDetached = false;  // removed from its parent: whoever still holds it must walk again
};

// The segments of a normal form split at "\" (a rooted path begins with an empty segment).
std::vector<std::string_view> SplitVirtualPath(std::string_view APath);
