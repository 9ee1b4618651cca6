/*
 * Checks where the documents folder is looked up and how missing folders are created, on real
 * files under a temporary directory. The lookup test points HOME and XDG_CONFIG_HOME into that
 * directory, so the account running the tests has no influence on the result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/UserDirs.h"
#include "core/SysUtils.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits. The struct starts zeroed, so a path that cannot be read gives 0,
// which never equals the expected 0700.
mode_t ModeOf(const std::string& APath) {
  struct stat info {};
  ::stat(APath.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(UserDirsTest, DocumentsComeFromTheUsersDirsFileElseHome) {
  TTempDir dir;
  const std::string home = dir / "home";
  // The rows also fix that a trailing slash is dropped, escaped quotes are unescaped, and a value
  // that is unquoted or relative falls back to Documents under home.
  const struct {
    const char* Case;
    std::optional<std::string> File;  // the content of ~/.config/user-dirs.dirs
    std::string Expected;
  } cases[] = {
      {"no file", std::nullopt, home + "/Documents"},
      {"under home", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n",
       home + "/Документы"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
      {"escaped quote", "  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home + "/My \"Docs\""},
      {"unusable value", "XDG_DOCUMENTS_DIR=relative/docs\nXDG_DOCUMENTS_DIR=\"docs\"\n", home + "/Documents"},
  };
  const TScopedEnv homeEnv("HOME", home);
  const TScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
  for (const auto& c : cases) {
    // Clears the file of the row before, which a row without one would otherwise read.
    fs::remove_all(home);
    if (c.File) dir.WriteFile("home/.config/user-dirs.dirs", *c.File);
    EXPECT_EQ(UserDocumentsDirectory(), c.Expected) << c.Case;
  }
  // The file has moved out of home, yet $HOME inside it still means the home directory.
  dir.WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
  const TScopedEnv otherConfig("XDG_CONFIG_HOME", dir / "config");
  EXPECT_EQ(UserDocumentsDirectory(), home + "/Elsewhere");
}

TEST(UserDirsTest, NewFoldersArePrivateAndExistingOnesKeepTheirSpelling) {
  TTempDir dir;
  fs::create_directories(dir.Path() / "home/documents");
  // Documents matches the existing documents whatever its case, while the missing Tessvar and maps
  // are created as spelled here.
  const std::string made = ForcePrivateDirectories(dir / "home/Documents/Tessvar/maps");
  EXPECT_EQ(made, dir / "home/documents/Tessvar/maps");
  EXPECT_EQ(ModeOf(dir / "home/documents/Tessvar"), 0700u);
  EXPECT_EQ(ModeOf(dir / "home/documents/Tessvar/maps"), 0700u);
  EXPECT_EQ(ForcePrivateDirectories(dir / "HOME/DOCUMENTS/tessvar"), dir / "home/documents/Tessvar");

  dir.WriteFile("home/file", "in the way");
  EXPECT_THROW(ForcePrivateDirectories(dir / "home/file/sub"), EInOutError);
}

}  // namespace
