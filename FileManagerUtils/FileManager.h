#pragma once
// The virtual file system: folder connections and add-ons layered over virtual folders, the
// lookup of a file through them, the cache of resolved files and batches of layer changes.
//
// Threads: lookups, streams and listings run on any thread without the manager's monitor;
// they read an immutable snapshot of the layers. Connecting, disconnecting, re-examining
// cached links and every notification of subscribers run under the monitor, on the thread
// that changes the layers. Lock order: the monitor, a link's notification lock, a cached
// folder's lock, the registry lock, a link's own lock.

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileManagerUtils/AddOn.h"
#include "FileManagerUtils/FileLinks.h"
#include "FileManagerUtils/FileMask.h"
#include "core/SysUtils.h"

TV_DECLARE_EXCEPTION(EFileManagerException, Exception);

// What a listing returns.
enum TFileTypes : std::uint8_t {
  ftAllInFolder,       // matching files and every folder
  ftFiles,             // matching files
  ftFolders,           // matching folders
  ftFilesInSubfolders  // matching files of the folder and of all its sub-folders
};

// A folder mounted at a virtual folder; both in folder form.
struct TFolderConnect {
  std::string Root;    // the virtual folder it answers for
  std::string Folder;  // the folder mounted there
  bool operator==(const TFolderConnect&) const = default;
};

// An add-on answering for a virtual folder (folder form).
struct TLoadedAddOn {
  std::string Root;
  TAddOnRef AddOn;
};

class TFileManagerBatchConnection;

class TFileManager {
public:
  // ARootDirectory: the data root, a real path (made absolute against the working folder).
  // Installs the log's file-error hook, which describes the layers of the global FM.
  explicit TFileManager(const std::string& ARootDirectory);
  // Disconnects every layer in one batch, then drops every cached link (subscribers hear
  // FileDeleted). Errors of subscribers are logged.
  ~TFileManager();
  TFileManager(const TFileManager&) = delete;
  TFileManager& operator=(const TFileManager&) = delete;

  // The data root in folder form.
  const std::string& RootDirectory() const { return FRootDirectory; }
  // The normal form: "\" separators, lower case, collapsed, made relative to the data root
  // unless it is a mount point. The cache is keyed by it.
  std::string TranslateFileName(std::string_view FileName) const;
  // The folder form: lower case, expanded under the data root, with a trailing "\".
  std::string FullFileName(std::string_view FileName) const;
  // Whether the path stays below the data root or a mount point once collapsed; a name read
  // from data that does not is never looked up.
  bool IsWithinLayers(std::string_view FileName) const;

  // Mounts the folder OldName at the virtual folder Directory; returns its index.
  int ConnectDirectoryAs(std::string_view OldName, std::string_view Directory);
  // Mounts AddOn at Directory; files resolved before keep their resolution.
  void ConnectAddOnAs(const TAddOnRef& AddOn, std::string_view Directory);
  // Removes every connection of OldName at Directory.
  void DisconnectDirectory(std::string_view OldName, std::string_view Directory);
  void DisconnectDirectory(int Index);
  // Removes the first mount of AddOn at Directory; nothing when AddOn is none.
  void DisconnectAddOn(const TAddOnRef& AddOn, std::string_view Directory);
  // Removes every connection and add-on, the newest first, in one batch.
  void DisconnectAll();
  // Re-examines the cached files AddOn serves, after the archive changed.
  void UpdateAddOn(const TAddOnRef& AddOn);

  // Whether a layer has the file (folders are not files).
  bool FileExists(std::string_view FileName);
  // The cached link of the path, resolved on a miss; none when no layer has the file.
  TFileLinkRef GetFileLink(std::string_view FileName);
  // Like GetFileLink, but creates the file in the newest connection covering the path when
  // it exists nowhere; an existing link moves there. EFileManagerException "Can't create
  // file" when it cannot be created.
  TFileLinkRef CreateFileLink(std::string_view AFileName);
  // The file's stream, created first when soNeedWrite asks and it exists nowhere; none (no
  // error) when there is no file. The caller owns the stream.
  std::unique_ptr<TStream> GetFileStream(std::string_view FileName, TStreamOptions Options);
  // A stream that rewrites the file whole, created first when it exists nowhere. A file on
  // disk is written beside itself and takes the new content only when the stream is
  // committed (CommitStream): a failed or interrupted save leaves the previous content. A
  // member of an add-on is opened for writing as GetFileStream does.
  std::unique_ptr<TStream> GetReplacingStream(std::string_view FileName);
  // Deletes the disk file; nothing when not found; ENotImplemented for a member of an add-on.
  void DeleteFile(std::string_view AFileName);
  // Appends to List the sorted union of what every layer offers in Directory (virtual paths,
  // folders ending in "\"), each once; returns how many it appended.
  int GetFilesInDir(std::string_view Directory, TFileMask FileMask, TFileTypes FileType, std::vector<std::string>& List);

  // The layers as text, newest first, for error reports.
  std::string DebugSettings();
  // The monitor, for callers that need one consistent set of layers around their work.
  void LockManager() { FMonitor.lock(); }
  void UnlockManager() { FMonitor.unlock(); }

  // The root of the cache tree.
  const std::shared_ptr<TDirectoryCache>& Cache() const { return FCache; }

private:
  friend class TFileLink;
  friend class TFileManagerBatchConnection;

  // One immutable state of the layer lists; a new one is published on every change.
  struct TLayers {
    std::vector<TFolderConnect> FolderConnects;
    std::vector<TLoadedAddOn> LoadedAddOns;
    std::uint64_t Generation = 0;
  };
  // What a lookup through the layers found.
  struct TFound {
    TAddOnRef AddOn;
    std::string RealPath;
  };
  // The links resolving to one file info.
  struct TInfoLinks {
    std::shared_ptr<TFileInfo> Info;
    std::vector<TFileLinkRef> Links;
  };
  struct TInfoKey {
    const IAddOn* AddOn;
    std::string RealPath;
    bool operator==(const TInfoKey&) const = default;
  };
  struct TInfoKeyHash {
    std::size_t operator()(const TInfoKey& AKey) const;
  };

  std::shared_ptr<const TLayers> Layers() const;
  void PublishLayers(std::vector<TFolderConnect> AFolderConnects, std::vector<TLoadedAddOn> ALoadedAddOns);
  std::string FullForm(std::string_view ANormalForm) const;

  // The lookup of a file through the layers (creation mode creates it at the write target).
  bool TryFileInfo(const TLayers& ALayers, const std::string& AFullName, bool ACreate, TFound& AFound);
  static std::unique_ptr<TStream> OpenFileInfo(const TFileInfo& AInfo, TStreamOptions Options);

  TFileLinkRef TryFileLink(const std::string& RelativePath);
  TFileLinkRef CreateFileLinkOf(const std::string& RelativePath);
  TFileLinkRef EnsureFileLink(const std::string& RelativePath, bool CreateNew);
  // The registered info equal to the candidate; the registry lock must be held.
  std::shared_ptr<TFileInfo> EnsureFileInfo(const std::string& AFileName, const TAddOnRef& AAddOn);
  // Points the link at ANewInfo; true when that changed anything (the caller notifies).
  bool ChangeLink(const TFileLinkRef& AFileLink, const TFound& ANewInfo);
  // Takes the link out of its folder and the registry and tells its subscribers.
  void DropLink(const TFileLinkRef& ALink, TDirectoryCache* AFolder, std::vector<std::exception_ptr>& AErrors);
  void DetachFileLink(const TFileLinkRef& AFileLink);  // registry lock held
  void DetachFileInfo(const TFileInfo& AFileInfo);  // registry lock held
  void ActualizeFileCache(const TFileLinkRef& ALink, TDirectoryCache* AFolder, bool AForce,
                          std::vector<std::exception_ptr>& AErrors);

  // Re-examinations; inside a batch they only record their request.
  template <typename TRecord, typename TRun>
  void Reexamine(std::string_view AFunction, TRecord&& ARecord, TRun&& ARun);
  void ExternalFileChange(const std::string& AFileName);
  void RunExternalFileChange(const std::string& AFileName, std::vector<std::exception_ptr>& AErrors);
  void DoResetFileAfterConnect(const TFolderConnect& AConnect);
  void DoResetFileAfterDisconnect(const TAddOnRef& AAddOn);
  void DoResetFileAfterDisconnect(const std::string& ARelativeRoot);
  void RunResetAfterConnect(const TFolderConnect& AConnect, std::vector<std::exception_ptr>& AErrors);
  void RunResetAfterDisconnect(const TAddOnRef& AAddOn, std::vector<std::exception_ptr>& AErrors);
  void RunResetAfterDisconnect(const std::string& ARelativeRoot, std::vector<std::exception_ptr>& AErrors);
  // Calls AVisit for every link below AFolder (files from the last to the first, then
  // sub-folders from the last to the first), dropping sub-folders left empty.
  template <typename TVisit>
  void VisitFolder(const std::shared_ptr<TDirectoryCache>& AFolder, TVisit& AVisit, std::vector<std::exception_ptr>& AErrors);

  void ListRealFolder(const std::string& AFolder, const std::string& ARelative, TFileMask& AMask, TFileTypes AType,
                      int ADepth, std::vector<std::string>& AEntries);
  void ListAddOn(IAddOn& AAddOn, const std::string& ARest, TFileMask& AMask, TFileTypes AType,
                 std::vector<std::string>& AEntries);

  std::string FRootDirectory;
  std::recursive_mutex FMonitor;  // the manager's monitor (re-entrant)
  mutable std::mutex FLayersLock;  // guards FLayers (the pointer, not the state it names)
  std::shared_ptr<const TLayers> FLayers;
  std::mutex FRegistryLock;  // guards FFileLinks and FAddOnFiles
  std::unordered_map<TInfoKey, TInfoLinks, TInfoKeyHash> FFileLinks;
  std::unordered_map<const IAddOn*, std::vector<std::shared_ptr<TFileInfo>>> FAddOnFiles;
  std::shared_ptr<TDirectoryCache> FCache;
  TFileManagerBatchConnection* FBatchProcessor = nullptr;  // the outermost open batch
};

// A batch of layer changes: between BeginUpdate and EndUpdate the manager's monitor is held
// and re-examinations are only recorded in the outermost batch; EndUpdate of the outermost
// batch replays them: disconnected add-ons, disconnected roots, then connected folders.
// Lives on the caller's stack; the destructor ends a batch left open by an error.
class TFileManagerBatchConnection {
public:
  TFileManagerBatchConnection() = default;
  ~TFileManagerBatchConnection();
  TFileManagerBatchConnection(const TFileManagerBatchConnection&) = delete;
  TFileManagerBatchConnection& operator=(const TFileManagerBatchConnection&) = delete;

  void BeginUpdate(TFileManager& AManager);
  // Every link is examined even when a subscriber raises; then the first error is raised.
  // EFileManagerException "Error Message" when batches end out of order.
  void EndUpdate();

private:
  friend class TFileManager;

  void ConnectDirectory(const TFolderConnect& AFolder);
  void DisconnectAddOn(const TAddOnRef& AAddOn);
  void DisconnectDirectory(const std::string& ARelativePath);
  void ChangeFile(const std::string& ARelativePath);

  TFileManager* FManager = nullptr;
  std::vector<TFolderConnect> FConnectedFolders;
  std::vector<TAddOnRef> FDisconnectedAddOns;
  std::vector<std::string> FDisconnectedFolders;  // normal forms of the roots
  std::vector<std::string> FChangedFiles;  // files deleted while the batch was open
  TFileManagerBatchConnection* FPrevBatch = nullptr;
};

// The program's file manager, created and freed by the program body.
extern TFileManager* FM;

// Holds a file manager's monitor for a scope; nothing when there is no manager (at shut-down).
class TFileManagerLock {
public:
  explicit TFileManagerLock(TFileManager* AManager) : FManager(AManager) {
    if (FManager) FManager->LockManager();
  }
  ~TFileManagerLock() {
    if (FManager) FManager->UnlockManager();
  }
  TFileManagerLock(const TFileManagerLock&) = delete;
  TFileManagerLock& operator=(const TFileManagerLock&) = delete;

private:
  TFileManager* FManager;
};
