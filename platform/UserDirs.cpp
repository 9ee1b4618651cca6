/*
 * Finds the user's documents folder and creates folder chains that only the owner can enter. The
 * lookup takes the home directory, reads user-dirs.dirs line by line through a parser, and falls
 * back to Documents under home; it creates nothing. Creation is a separate call that works on the
 * resolved path and returns it.
 */
#include "platform/UserDirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/RealFiles.h"
#include "core/SysUtils.h"

namespace {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::string WithoutTrailingSlash(std::string APath) {
  while (APath.size() > 1 && APath.back() == '/') APath.pop_back();
  return APath;
}

// The value of one line `XDG_DOCUMENTS_DIR="..."`: "$HOME" followed by a path, or an
// absolute path, with backslash escapes; anything else is not a usable value.
std::optional<std::string> DocumentsValue(const std::string& ALine, const std::string& AHome) {
  const std::string key = "XDG_DOCUMENTS_DIR=";
  const std::size_t start = ALine.find_first_not_of(" \t");
  if (start == std::string::npos || ALine.compare(start, key.size(), key) != 0) return std::nullopt;
  std::size_t at = start + key.size();
  if (at >= ALine.size() || ALine[at] != '"') return std::nullopt;
  std::string value;
  bool closed = false;
  for (++at; at < ALine.size(); ++at) {
    const char c = ALine[at];
    if (c == '"') {
      closed = true;
      break;
    }
    // An escaped quote is taken literally here, so it does not end the value: a\"b yields a"b.
    if (c == '\\' && at + 1 < ALine.size()) ++at;
    value += ALine[at];
  }
  if (!closed) return std::nullopt;
  if (value == "$HOME" || value.starts_with("$HOME/")) return WithoutTrailingSlash(AHome + value.substr(5));
  if (value.starts_with("/")) return WithoutTrailingSlash(value);
  return std::nullopt;
}

}  // namespace

std::string UserDocumentsDirectory() {
  const std::string home = WithoutTrailingSlash(HomeDirectory());
  std::string config = home + "/.config";
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome && configHome[0] == '/') config = configHome;
  std::optional<std::string> documents;
  std::ifstream dirs(WithoutTrailingSlash(config) + "/user-dirs.dirs");
  std::string line;
  // A later usable line replaces an earlier one, while an unusable line leaves it standing. If the
  // file cannot be opened, the loop reads nothing.
  while (std::getline(dirs, line))
    if (auto value = DocumentsValue(line, home)) documents = std::move(value);
  // A home of "/" is dropped first, giving "/Documents" and not "//Documents".
  return documents ? *documents : (home == "/" ? "" : home) + "/Documents";
}

std::string ForcePrivateDirectories(const std::string& APath) {
  // The folders may have been made or removed since the real-file cache last looked.
  DropRealPathCache();
  const std::string resolved = ResolveRealPath(APath);
  std::size_t end = 0;
  while (end != std::string::npos) {
    // Searching from end + 1 skips the leading slash: "/a/b" is handled as "/a", then "/a/b",
    // where npos makes substr take the whole path and ends the loop.
    end = resolved.find('/', end + 1);
    const std::string prefix = resolved.substr(0, end);
    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      throw EInOutError("Cannot create folder \"" + prefix + "\". " + SysErrorMessage(ENOTDIR));
    }
    // Mode 0700 applies only to folders made here; existing ones keep theirs. EEXIST is accepted
    // because another process may create the folder after the stat.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      throw EInOutError("Cannot create folder \"" + prefix + "\". " + SysErrorMessage(errno));
  }
  // Drops what was cached while the folders were still absent.
  DropRealPathCache();
  return resolved;
}
