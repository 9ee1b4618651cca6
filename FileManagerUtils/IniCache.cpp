/*
 * Hands out parsed ini files by key and keeps them in step with the files behind them. GetIniFile
 * looks in the map first; on a miss it parses the file, subscribes it to its link and only then
 * adds it. SaveCache, RemoveCache and ClearCache undo this through TIniCacheAccess::Drop. The
 * editing overrides set FChanged, which decides whether SaveCache opens a stream for writing.
 * InitCache must run before a file is fetched, saved or dropped.
 */
#include "FileManagerUtils/IniCache.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "core/Streams.h"

namespace {

constexpr std::uint32_t kDefaultWaitTimeout = 5000;

struct TIniCache {
  TMonitor Monitor;
  std::unordered_map<std::string, TCachedIniRef> Files;  // normal form -> file
};

TIniCache* iniCache = nullptr;
std::atomic<std::uint32_t> waitTimeout{kDefaultWaitTimeout};

TIniCache& Cache() {
  TV_ASSERT(iniCache, "The ini cache is not initialised");
  return *iniCache;
}

// The shared_ptr is copied under the monitor, so the file survives being dropped right after. It
// may be dropped before the caller enters its monitor, which is why Dropped exists.
TCachedIniRef Lookup(const std::string& AKey) {
  TIniCache& cache = Cache();
  TMonitorLock lock(cache.Monitor);
  const auto found = cache.Files.find(AKey);
  return found == cache.Files.end() ? nullptr : found->second;
}

std::string NotFoundMessage(std::string_view APath) { return "Файл " + std::string(APath) + " не найден!"; }

}  // namespace

// Reaches the private parts of cached files for the routines of this file.
struct TIniCacheAccess {
  // Expects the file manager's monitor to be held by the caller. A key that is not cached is no
  // error. The exception for a file in use is thrown before anything is changed, so the entry
  // keeps its link and content.
  static void Drop(const std::string& AKey, std::string_view AName) {
    TCachedIniRef file;
    TFileLinkRef link;
    {
      TIniCache& cache = Cache();
      TMonitorLock cacheLock(cache.Monitor);
      const auto found = cache.Files.find(AKey);
      if (found == cache.Files.end()) return;
      file = found->second;
      // A reader or writer in progress finishes first.
      if (!file->FMonitor.Enter(waitTimeout.load())) throw Exception("Файл используется: " + std::string(AName));
      cache.Files.erase(found);
      // Set under the file's monitor, so whoever enters it next sees that the cache has let go.
      file->FDropped = true;
      link = std::move(file->FLink);
      file->FMonitor.Exit();
    }
    // The file stays alive here until no notification can reach it any more.
    if (link) link->Unsubscribe(file->Container());
  }
};

// --- TCachedMemIniFile ---

void TCachedMemIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  TFixedIniFile::WriteString(Section, Ident, Value);
  FChanged = true;
}

void TCachedMemIniFile::EraseSection(std::string_view Section) {
  TFixedIniFile::EraseSection(Section);
  FChanged = true;
}

void TCachedMemIniFile::DeleteKey(std::string_view Section, std::string_view Ident) {
  TFixedIniFile::DeleteKey(Section, Ident);
  FChanged = true;
}

bool TCachedMemIniFile::DeleteKeyEverywhere(std::string_view Section, std::string_view Ident) {
  // Unlike EraseSection and DeleteKey, which mark the file changed even when nothing matched, this
  // marks it only when an entry was erased.
  if (!TFixedIniFile::DeleteKeyEverywhere(Section, Ident)) return false;
  FChanged = true;
  return true;
}

void TCachedMemIniFile::Clear() {
  TFixedIniFile::Clear();
  FChanged = true;
}

void TCachedMemIniFile::UpdateFile(std::unique_ptr<TStream> AStream) {
  // When the write throws, the flag below is not reached and stays set, so the next save tries
  // again.
  if (FChanged) TFixedIniFile::UpdateFile(std::move(AStream));
  FChanged = false;
}

void TCachedMemIniFile::FileUpdated(void* AUserValue) {
  auto& file = *static_cast<TCachedMemIniFile*>(AUserValue);
  // Arrives under the file manager's monitor; the cache's own monitor is not needed to
  // replace the content of one file.
  TMonitorLock lock(file.FMonitor);
  // Drop empties FLink under this monitor, so a notification that waited for it must not reload a
  // file already let go.
  if (file.FDropped || !file.FLink) return;
  const auto stream = file.FLink->GetFileStream({});
  if (!stream) throw EFileNotFoundException(NotFoundMessage(file.FFileName));
  file.LoadFromStream(*stream);
}

void TCachedMemIniFile::FileDeleted(void* AUserValue) {
  auto& file = *static_cast<TCachedMemIniFile*>(AUserValue);
  TCachedIniRef keep;  // the entry may be the last owner: free it after leaving its monitor
  TIniCache& cache = Cache();
  TMonitorLock cacheLock(cache.Monitor);
  const auto found = cache.Files.find(file.FFileName);
  // The key may by now belong to a newer object loaded after this one was dropped; that one must
  // stay.
  if (found != cache.Files.end() && found->second.get() == &file) {
    keep = found->second;
    cache.Files.erase(found);
  }
  TMonitorLock lock(file.FMonitor);
  file.FDropped = true;
  file.FLink.reset();
}

// --- the cache ---

TCachedIniRef TIniResource::GetIniFile(std::string_view AFileName, bool AOnlyRead) {
  TV_ASSERT(FM, "The file manager does not exist");
  const std::string key = FM->TranslateFileName(AFileName);
  // A hit returns the cached file whatever AOnlyRead says; the option matters only when the file
  // has to be opened.
  if (TCachedIniRef file = Lookup(key)) return file;

  TFileManagerLock manager(FM);
  if (TCachedIniRef file = Lookup(key)) return file;  // loaded meanwhile
  TStreamOptions options;
  if (!AOnlyRead) options.Include(soNeedWrite);
  std::unique_ptr<TStream> stream = FM->GetFileStream(AFileName, options);
  if (!stream) throw EFileNotFoundException(NotFoundMessage(AFileName));
  const TFileLinkRef link = FM->GetFileLink(AFileName);
  TV_ASSERT(link, "Неожиданная ошибка при сохранении файла: " + std::string(AFileName));
  auto file = std::make_shared<TCachedMemIniFile>(key);
  file->LoadFromStream(*stream);
  stream.reset();
  // Links change only under the manager's monitor, which is held: this one is alive.
  const bool subscribed = link->Subscribe(file->Container());
  TV_ASSERT(subscribed, "Неожиданная ошибка при сохранении файла: " + std::string(AFileName));
  file->FLink = link;
  TIniCache& cache = Cache();
  TMonitorLock lock(cache.Monitor);
  // Added last, so an error while opening, parsing or subscribing leaves no half-loaded entry. The
  // second lookup, made under the manager's monitor, ensures that the key is still free.
  cache.Files.emplace(key, file);
  return file;
}

void InitCache() {
  if (!iniCache) iniCache = new TIniCache;
}

void FreeCache() {
  if (!iniCache) return;
  // If a file in use makes this throw, the cache is not deleted and iniCache stays set.
  ClearCache();
  delete iniCache;
  iniCache = nullptr;
}

void SaveCache(std::string_view FileName) {
  TV_ASSERT(FM, "The file manager does not exist");
  TFileManagerLock manager(FM);
  if (const TCachedIniRef file = Lookup(FM->TranslateFileName(FileName))) {
    TMonitorLock lock(file->Monitor());
    if (file->Changed()) {
      std::unique_ptr<TStream> stream = FM->GetReplacingStream(FileName);
      if (!stream) throw EFileNotFoundException(NotFoundMessage(FileName));
      file->UpdateFile(std::move(stream));
    }
  }
  // Reached only when writing succeeded or was not needed; an exception above leaves the file
  // cached. The file's monitor is already released here.
  RemoveCache(FileName);
}

void RemoveCache(std::string_view AName) {
  TV_ASSERT(FM, "The file manager does not exist");
  TFileManagerLock manager(FM);
  TIniCacheAccess::Drop(FM->TranslateFileName(AName), AName);
}

void ClearCache() {
  TFileManagerLock manager(FM);
  // Keys are copied because Drop erases from the map. With the default wait, two files that stay
  // in use hold this up for about 10 seconds; the others are still dropped.
  std::vector<std::string> keys;
  {
    TIniCache& cache = Cache();
    TMonitorLock lock(cache.Monitor);
    keys.reserve(cache.Files.size());
    for (const auto& entry : cache.Files) keys.push_back(entry.first);
  }
  std::sort(keys.begin(), keys.end());  // the first error raised must not depend on hashing
  std::exception_ptr first;
  for (const std::string& key : keys) {
    try {
      TIniCacheAccess::Drop(key, key);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void SetCachedFileWaitTimeout(std::uint32_t AMilliseconds) { waitTimeout.store(AMilliseconds); }
