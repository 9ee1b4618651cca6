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

#include "services/core/Streams.h"
#include "services/core/StrUtils.h"
#include "services/core/SysUtils.h"

namespace {

// Bounds the memory of the cache; past it the cache starts afresh.
constexpr std::size_t kMaxCachedPaths = 1u << 18;

struct TResolved {
  std::string Actual;
  TRealFileKind Kind = TRealFileKind::rfkNone;
};

// Folded name -> name on disk, for one folder.
using TFoldedListing = std::unordered_map<std::string, std::string>;

TRealFileKind StatKind(const std::string& APath) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) != 0) return TRealFileKind::rfkNone;
  if (S_ISREG(info.st_mode)) return TRealFileKind::rfkFile;
  if (S_ISDIR(info.st_mode)) return TRealFileKind::rfkFolder;
  return TRealFileKind::rfkNone;
}

// Absolute, single "/" between segments, no trailing "/" (except the root itself).
std::string Normalize(const std::string& APath) {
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

std::string ParentOf(const std::string& ANormal) {
  const std::size_t slash = ANormal.rfind('/');
  return slash == 0 ? std::string("/") : ANormal.substr(0, slash);
}

std::string JoinPath(const std::string& AFolder, const std::string& AName) {
  return AFolder == "/" ? "/" + AName : AFolder + "/" + AName;
}

class TRealPathCache {
public:
  TResolved Resolve(const std::string& ANormal) {
    if (ANormal == "/") return {"/", TRealFileKind::rfkFolder};
    std::uint64_t generation;
    {
      std::lock_guard lock(FLock);
      generation = FGeneration;
      const auto found = FPaths.find(ANormal);
      if (found != FPaths.end()) return found->second;
    }
    const TResolved parent = Resolve(ParentOf(ANormal));
    const std::string segment = ANormal.substr(ANormal.rfind('/') + 1);
    TResolved result{JoinPath(parent.Actual, segment), TRealFileKind::rfkNone};
    if (parent.Kind == TRealFileKind::rfkFolder) {
      result.Kind = StatKind(result.Actual);
      if (result.Kind == TRealFileKind::rfkNone) {
        const auto listing = Listing(parent.Actual, generation);
        const auto match = listing->find(FoldCase(segment));
        if (match != listing->end()) {
          result.Actual = JoinPath(parent.Actual, match->second);
          result.Kind = StatKind(result.Actual);
        }
      }
    }
    std::lock_guard lock(FLock);
    // An answer computed across a drop may be stale: it is returned but not kept.
    if (generation == FGeneration) {
      if (FPaths.size() >= kMaxCachedPaths) ClearLocked();
      FPaths.emplace(ANormal, result);
    }
    return result;
  }

  void Drop() {
    std::lock_guard lock(FLock);
    ++FGeneration;
    ClearLocked();
  }

private:
  std::shared_ptr<const TFoldedListing> Listing(const std::string& AFolder, std::uint64_t AGeneration) {
    {
      std::lock_guard lock(FLock);
      const auto found = FListings.find(AFolder);
      if (found != FListings.end()) return found->second;
    }
    auto listing = std::make_shared<TFoldedListing>();
    if (DIR* dir = ::opendir(AFolder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Of two names that fold alike the smaller wins, so the choice never depends on the
        // order the disk lists them in.
        auto [slot, inserted] = listing->emplace(FoldCase(name), name);
        if (!inserted && name < slot->second) slot->second = name;
      }
      ::closedir(dir);
    }
    std::lock_guard lock(FLock);
    if (AGeneration == FGeneration) FListings.emplace(AFolder, listing);
    return listing;
  }

  void ClearLocked() {
    FPaths.clear();
    FListings.clear();
  }

  std::mutex FLock;
  std::uint64_t FGeneration = 0;
  std::unordered_map<std::string, TResolved> FPaths;
  std::unordered_map<std::string, std::shared_ptr<const TFoldedListing>> FListings;
};

TRealPathCache& Cache() {
  static TRealPathCache cache;
  return cache;
}

}  // namespace

TRealFileKind RealFileKind(const std::string& APath) { return Cache().Resolve(Normalize(APath)).Kind; }

std::string ResolveRealPath(const std::string& APath) { return Cache().Resolve(Normalize(APath)).Actual; }

bool ForceRealDirectories(const std::string& APath) {
  // A stale "missing" would make a second folder beside one of another case.
  Cache().Drop();
  const std::string normal = Normalize(APath);
  std::string prefix;
  std::size_t start = 1;
  while (start <= normal.size()) {
    std::size_t end = normal.find('/', start);
    if (end == std::string::npos) end = normal.size();
    prefix = normal.substr(0, end);
    start = end + 1;
    if (prefix.empty() || prefix == "/") continue;
    const TResolved resolved = Cache().Resolve(prefix);
    if (resolved.Kind == TRealFileKind::rfkFolder) continue;
    if (resolved.Kind == TRealFileKind::rfkFile) return false;
    if (::mkdir(resolved.Actual.c_str(), 0755) != 0 && errno != EEXIST) return false;
    Cache().Drop();
    if (StatKind(resolved.Actual) != TRealFileKind::rfkFolder) return false;
  }
  return true;
}

bool CreateRealFile(const std::string& APath) {
  Cache().Drop();
  const std::string normal = Normalize(APath);
  const TResolved existing = Cache().Resolve(normal);
  if (existing.Kind == TRealFileKind::rfkFile) return true;
  if (existing.Kind == TRealFileKind::rfkFolder) return false;
  if (!ForceRealDirectories(ParentOf(normal))) return false;
  const std::string target = Cache().Resolve(normal).Actual;
  const int handle = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  ::close(handle);
  Cache().Drop();
  return true;
}

bool DeleteRealFile(const std::string& APath) {
  const TResolved resolved = Cache().Resolve(Normalize(APath));
  if (resolved.Kind != TRealFileKind::rfkFile) return false;
  const int result = ::unlink(resolved.Actual.c_str());
  const int error = errno;
  Cache().Drop();
  if (result == 0) return true;
  if (error == ENOENT) return false;
  throw EInOutError("Cannot delete file \"" + resolved.Actual + "\". " + SysErrorMessage(error));
}

std::unique_ptr<TFileStream> OpenRealFile(const std::string& APath, bool AWrite) {
  const TResolved resolved = Cache().Resolve(Normalize(APath));
  return std::make_unique<TFileStream>(resolved.Actual, AWrite ? TFileMode::fmOpenReadWrite : TFileMode::fmOpenRead);
}

std::unique_ptr<TFileStream> CreateTemporaryFile(const std::string& APrefix) {
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error || folder.empty()) folder = "/tmp";
  std::string name = JoinPath(Normalize(folder), APrefix + "XXXXXX");
  const int handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0)
    throw EFCreateError("Cannot create temporary file \"" + name + "\". " + SysErrorMessage(errno));
  ::unlink(name.c_str());
  return std::make_unique<TFileStream>(handle, name);
}

std::vector<TRealDirEntry> ListRealDirectory(const std::string& APath) {
  std::vector<TRealDirEntry> result;
  const TResolved folder = Cache().Resolve(Normalize(APath));
  if (folder.Kind != TRealFileKind::rfkFolder) return result;
  DIR* dir = ::opendir(folder.Actual.c_str());
  if (!dir) return result;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    TRealFileKind kind = entry->d_type == DT_REG   ? TRealFileKind::rfkFile
                         : entry->d_type == DT_DIR ? TRealFileKind::rfkFolder
                                                   : TRealFileKind::rfkNone;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) kind = StatKind(JoinPath(folder.Actual, name));
    if (kind == TRealFileKind::rfkNone) continue;
    result.push_back({name, kind == TRealFileKind::rfkFolder});
  }
  ::closedir(dir);
  std::sort(result.begin(), result.end(), [](const TRealDirEntry& A, const TRealDirEntry& B) { return A.Name < B.Name; });
  return result;
}

void DropRealPathCache() { Cache().Drop(); }
