#include "platform/RealFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

// Bounds the memory of the cache; past it the cache starts afresh.
constexpr std::size_t kMaxCachedFolders = 1u << 16;

struct TResolved {
  std::string Actual;
  TRealFileKind Kind = TRealFileKind::rfkNone;
};

// Lets the maps be searched with a string_view, so a hit allocates nothing.
struct TPathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view APath) const { return std::hash<std::string_view>()(APath); }
};
template <typename TValue>
using TPathMap = std::unordered_map<std::string, TValue, TPathHash, std::equal_to<>>;

// What one folder holds: names as on disk, and folded name -> name on disk.
struct TListing {
  TPathMap<TRealFileKind> Names;
  TPathMap<std::string> Folded;
};

// One folder path as asked for, resolved; a folder that does not exist has no listing.
struct TFolder {
  std::string Actual;
  std::shared_ptr<const TListing> Listing;
};

TRealFileKind StatKind(const std::string& APath) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) != 0) return TRealFileKind::rfkNone;
  if (S_ISREG(info.st_mode)) return TRealFileKind::rfkFile;
  if (S_ISDIR(info.st_mode)) return TRealFileKind::rfkFolder;
  return TRealFileKind::rfkNone;
}

bool IsNormal(std::string_view APath) {
  if (APath.empty() || APath[0] != '/') return false;
  if (APath.size() > 1 && APath.back() == '/') return false;
  return APath.find("//") == std::string_view::npos;
}

// Absolute, single "/" between segments, no trailing "/" (except the root itself).
std::string Normalize(const std::string& APath) {
  if (IsNormal(APath)) return APath;
  std::string source = APath;
  if (source.empty() || source[0] != '/') {
    std::error_code error;
    source = std::filesystem::current_path(error).string() + "/" + source;
  }
  std::string result;
  result.reserve(source.size());
  for (char c : source) {
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result += c;
  }
  if (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::string_view ParentOf(std::string_view ANormal) {
  const std::size_t slash = ANormal.rfind('/');
  return slash == 0 ? std::string_view("/") : ANormal.substr(0, slash);
}

// Whether APath is AFolder or lies under it.
bool IsWithin(std::string_view APath, std::string_view AFolder) {
  if (!APath.starts_with(AFolder)) return false;
  return APath.size() == AFolder.size() || AFolder == "/" || APath[AFolder.size()] == '/';
}

std::string JoinPath(std::string_view AFolder, std::string_view AName) {
  std::string result(AFolder);
  if (result != "/") result += '/';
  result += AName;
  return result;
}

std::shared_ptr<const TListing> ReadListing(const std::string& AFolder) {
  auto listing = std::make_shared<TListing>();
  DIR* dir = ::opendir(AFolder.c_str());
  if (!dir) return listing;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    TRealFileKind kind = entry->d_type == DT_REG   ? TRealFileKind::rfkFile
                         : entry->d_type == DT_DIR ? TRealFileKind::rfkFolder
                                                   : TRealFileKind::rfkNone;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) kind = StatKind(JoinPath(AFolder, name));
    listing->Names.emplace(name, kind);
    // Of two names that fold alike the smaller wins, so the choice never depends on the order
    // the disk lists them in.
    auto [slot, inserted] = listing->Folded.emplace(FoldCase(name), name);
    if (!inserted && name < slot->second) slot->second = name;
  }
  ::closedir(dir);
  return listing;
}

// The name on disk of ASegment in AListing (the exact name first, then the folded one) and
// its kind; empty when none.
std::string_view Match(const TListing& AListing, std::string_view ASegment, TRealFileKind& AKind) {
  AKind = TRealFileKind::rfkNone;
  const auto exact = AListing.Names.find(ASegment);
  if (exact != AListing.Names.end()) {
    AKind = exact->second;
    return exact->first;
  }
  const auto folded = AListing.Folded.find(std::string_view(FoldCase(ASegment)));
  if (folded == AListing.Folded.end()) return {};
  const auto name = AListing.Names.find(std::string_view(folded->second));
  AKind = name->second;
  return name->first;
}

// Folders are cached by the path asked for, each with its listing, so a miss costs two small
// lookups and leaves nothing behind.
class TRealPathCache {
public:
  TRealFileKind Kind(const std::string& APath) {
    std::string storage;
    std::string_view normal = APath;
    if (!IsNormal(APath)) normal = storage = Normalize(APath);
    if (normal == "/") return TRealFileKind::rfkFolder;
    const auto folder = Folder(ParentOf(normal));
    if (!folder->Listing) return TRealFileKind::rfkNone;
    TRealFileKind kind;
    Match(*folder->Listing, normal.substr(normal.rfind('/') + 1), kind);
    return kind;
  }

  // The folder APath names; without a listing when it is no folder.
  std::shared_ptr<const TFolder> FolderOf(const std::string& APath) { return Folder(Normalize(APath)); }

  TResolved Resolve(const std::string& APath) {
    const std::string normal = Normalize(APath);
    if (normal == "/") return {"/", TRealFileKind::rfkFolder};
    const auto folder = Folder(ParentOf(normal));
    const std::string_view segment = std::string_view(normal).substr(normal.rfind('/') + 1);
    TResolved result;
    std::string_view name;
    if (folder->Listing) name = Match(*folder->Listing, segment, result.Kind);
    result.Actual = JoinPath(folder->Actual, name.empty() ? segment : name);
    return result;
  }

  void Drop() {
    std::lock_guard lock(FLock);
    ++FGeneration;
    FFolders.clear();
  }

  // Forgets the folder AActual (as on disk) and everything under it: what any path resolved
  // through its listing. The rest of the cache stays, so a new file costs one listing, not
  // every folder from the root down again.
  void Forget(std::string_view AActual) {
    std::lock_guard lock(FLock);
    ++FGeneration;
    std::erase_if(FFolders, [&](const auto& AEntry) { return IsWithin(AEntry.second->Actual, AActual); });
  }

private:
  std::shared_ptr<const TFolder> Folder(std::string_view ANormal) {
    std::uint64_t generation;
    {
      std::lock_guard lock(FLock);
      generation = FGeneration;
      const auto found = FFolders.find(ANormal);
      if (found != FFolders.end()) return found->second;
    }
    auto folder = std::make_shared<TFolder>();
    if (ANormal == "/") {
      folder->Actual = "/";
      folder->Listing = ReadListing("/");
    } else {
      const auto parent = Folder(ParentOf(ANormal));
      const std::string_view segment = ANormal.substr(ANormal.rfind('/') + 1);
      TRealFileKind kind = TRealFileKind::rfkNone;
      std::string_view name;
      if (parent->Listing) name = Match(*parent->Listing, segment, kind);
      folder->Actual = JoinPath(parent->Actual, name.empty() ? segment : name);
      if (kind == TRealFileKind::rfkFolder) folder->Listing = ReadListing(folder->Actual);
    }
    std::lock_guard lock(FLock);
    // An answer computed across a drop may be stale: it is returned but not kept.
    if (generation == FGeneration) {
      if (FFolders.size() >= kMaxCachedFolders) FFolders.clear();
      FFolders.emplace(std::string(ANormal), folder);
    }
    return folder;
  }

  std::mutex FLock;
  std::uint64_t FGeneration = 0;
  TPathMap<std::shared_ptr<const TFolder>> FFolders;
};

TRealPathCache& Cache() {
  static TRealPathCache cache;
  return cache;
}

// Forgets what is known of the folder that holds APath (a path on disk).
void ForgetFolderOf(std::string_view AActual) { Cache().Forget(ParentOf(AActual)); }

}  // namespace

TRealFileKind RealFileKind(const std::string& APath) { return Cache().Kind(APath); }

std::string ResolveRealPath(const std::string& APath) { return Cache().Resolve(APath).Actual; }

bool ForceRealDirectories(const std::string& APath) {
  const std::string normal = Normalize(APath);
  std::string prefix;
  std::size_t start = 1;
  while (start <= normal.size()) {
    std::size_t end = normal.find('/', start);
    if (end == std::string::npos) end = normal.size();
    prefix = normal.substr(0, end);
    start = end + 1;
    if (prefix.empty() || prefix == "/") continue;
    TResolved resolved = Cache().Resolve(prefix);
    if (resolved.Kind == TRealFileKind::rfkFolder) continue;
    // A stale "missing" would make a second folder beside one of another case.
    ForgetFolderOf(resolved.Actual);
    resolved = Cache().Resolve(prefix);
    if (resolved.Kind == TRealFileKind::rfkFolder) continue;
    if (resolved.Kind == TRealFileKind::rfkFile) return false;
    if (::mkdir(resolved.Actual.c_str(), 0755) != 0 && errno != EEXIST) return false;
    ForgetFolderOf(resolved.Actual);
    if (StatKind(resolved.Actual) != TRealFileKind::rfkFolder) return false;
  }
  return true;
}

bool CreateRealFile(const std::string& APath) {
  const std::string normal = Normalize(APath);
  ForgetFolderOf(Cache().Resolve(normal).Actual);
  const TResolved existing = Cache().Resolve(normal);
  if (existing.Kind == TRealFileKind::rfkFile) return true;
  if (existing.Kind == TRealFileKind::rfkFolder) return false;
  if (!ForceRealDirectories(std::string(ParentOf(normal)))) return false;
  const std::string target = Cache().Resolve(normal).Actual;
  const int handle = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  ::close(handle);
  ForgetFolderOf(target);
  return true;
}

bool DeleteRealFile(const std::string& APath) {
  const TResolved resolved = Cache().Resolve(APath);
  if (resolved.Kind != TRealFileKind::rfkFile) return false;
  const int result = ::unlink(resolved.Actual.c_str());
  const int error = errno;
  ForgetFolderOf(resolved.Actual);
  if (result == 0) return true;
  if (error == ENOENT) return false;
  throw EInOutError("Cannot delete file \"" + resolved.Actual + "\". " + SysErrorMessage(error));
}

std::unique_ptr<TFileStream> OpenRealFile(const std::string& APath, bool AWrite) {
  const TResolved resolved = Cache().Resolve(APath);
  return std::make_unique<TFileStream>(resolved.Actual, AWrite ? TFileMode::fmOpenReadWrite : TFileMode::fmOpenRead);
}

namespace {

// The pattern of a new name in the system's temporary folder, for mkostemp and mkdtemp.
std::string TemporaryPattern(const std::string& APrefix) {
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error || folder.empty()) folder = "/tmp";
  return JoinPath(Normalize(folder), APrefix + "XXXXXX");
}

}  // namespace

std::unique_ptr<TFileStream> CreateTemporaryFile(const std::string& APrefix) {
  std::string name = TemporaryPattern(APrefix);
  const int handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0)
    throw EFCreateError("Cannot create temporary file \"" + name + "\". " + SysErrorMessage(errno));
  ::unlink(name.c_str());
  return std::make_unique<TFileStream>(handle, name);
}

std::string CreateTemporaryFolder(const std::string& APrefix) {
  std::string name = TemporaryPattern(APrefix);
  if (!::mkdtemp(name.data()))
    throw EInOutError("Cannot create temporary folder \"" + name + "\". " + SysErrorMessage(errno));
  ForgetFolderOf(name);
  return name;
}

std::vector<TRealDirEntry> ListRealDirectory(const std::string& APath) {
  std::vector<TRealDirEntry> result;
  const auto folder = Cache().FolderOf(APath);
  if (!folder->Listing) return result;
  for (const auto& [name, kind] : folder->Listing->Names) {
    if (name.empty() || name[0] == '.' || kind == TRealFileKind::rfkNone) continue;
    result.push_back({name, kind == TRealFileKind::rfkFolder});
  }
  std::sort(result.begin(), result.end(), [](const TRealDirEntry& A, const TRealDirEntry& B) { return A.Name < B.Name; });
  return result;
}

void DropRealPathCache() { Cache().Drop(); }

void DropRealPathCacheOf(const std::string& AFolder) { Cache().Forget(ResolveRealPath(AFolder)); }
