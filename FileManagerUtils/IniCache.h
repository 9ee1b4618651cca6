#pragma once
// The process-wide cache of ini files by the normal form of their virtual path.
//
// A cached file stays subscribed to its file link: it reloads when the file behind the path
// changes and leaves the cache when the file goes away. It is written back only when changed.
// Callers hold cached files by shared_ptr, so a file dropped meanwhile is never freed under a
// reader; an operation that finds its file dropped fetches it again (TIniResource).
//
// Lock order: the file manager's monitor, the cache's monitor, a cached file's monitor, then
// the file system's own locks. A cache miss, SaveCache, RemoveCache and ClearCache take the
// file manager's monitor first; link notifications arrive holding it (and the link's
// notification lock, which dropping a file takes to unsubscribe only after leaving the cache's
// and the file's monitors).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FileManagerUtils/FileLinks.h"
#include "FileManagerUtils/IniFiles.h"
#include "core/Threads.h"

// One ini file of the cache. Every read or write of it holds its monitor.
class TCachedMemIniFile : public TFixedIniFile {
public:
  explicit TCachedMemIniFile(std::string AFileName) : FFileName(std::move(AFileName)) {}

  // The cache key: the normal form of the virtual path.
  const std::string& FileName() const { return FFileName; }
  // Changed since loaded or last written.
  bool Changed() const { return FChanged; }
  TMonitor& Monitor() { return FMonitor; }
  // The cache has let go of the file: what is written to it now is lost.
  bool Dropped() const { return FDropped; }

  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) override;
  void EraseSection(std::string_view Section) override;
  void DeleteKey(std::string_view Section, std::string_view Ident) override;
  bool DeleteKeyEverywhere(std::string_view Section, std::string_view Ident) override;
  void Clear() override;
  // Writes only when changed (otherwise just frees the stream), then clears Changed.
  void UpdateFile(std::unique_ptr<TStream> AStream) override;

private:
  friend class TIniResource;
  friend struct TIniCacheAccess;

  TObjectContainer Container() { return {this, &FileUpdated, &FileDeleted}; }
  // The file behind the path changed: the content is read again (unsaved changes are lost).
  static void FileUpdated(void* AUserValue);
  // The file is gone: the cache lets go of it.
  static void FileDeleted(void* AUserValue);

  const std::string FFileName;
  bool FChanged = false;
  bool FDropped = false;  // guarded by FMonitor
  TMonitor FMonitor;
  TFileLinkRef FLink;  // the subscribed link; guarded by FMonitor
};

using TCachedIniRef = std::shared_ptr<TCachedMemIniFile>;

// Creates the cache once (module initialisation).
void InitCache();
// Clears and frees the cache (module finalisation).
void FreeCache();
// Writes the cached file back when changed, then drops it from the cache. A path that is not
// cached has nothing unsaved: nothing is written and no file is created. A file on disk is
// replaced only once its new content is written whole; when writing fails the error is
// raised and the change stays cached for the next save.
void SaveCache(std::string_view FileName);
// Drops one file from the cache. A file in use longer than the wait time raises Exception
// "Файл используется: " and the path as given; it then stays cached.
void RemoveCache(std::string_view AName);
// Drops every cached file; the first error is raised after all were tried.
void ClearCache();
// How long RemoveCache waits for a file in use: 5000 ms unless a test shortens it.
void SetCachedFileWaitTimeout(std::uint32_t AMilliseconds);
