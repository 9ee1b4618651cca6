/*
 * Checks file access that ignores letter case, on a disk that itself tells cases apart. Files are
 * put on disk directly through TTempDir, under mixed-case names, and then asked for through the
 * layer with paths folded by Lower. The layer's free functions share one cache of what folders
 * hold, so a test that writes files behind its back calls DropRealPathCache before it expects them
 * to be seen. Several tests leave that call out on purpose, to pin down which stale answers stay
 * and which go.
 */
#include "platform/RealFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The temporary folder's own name has mixed case, so every path below also checks that the
// folders above the files resolve without regard to case.
std::string Lower(const TTempDir& ADir, const std::string& ARelative) { return FoldCase((ADir.Path() / ARelative).string()); }

// A path that resolves in part takes the disk's spelling as far as folders match and keeps the
// asked spelling for the rest. So data/nowhere/missing.ini becomes Data/nowhere/missing.ini, with
// kind rfkNone.
TEST(RealFiles, LowerCasedPathsFindFilesWhateverTheirCaseOnDisk) {
  TTempDir dir;
  dir.WriteFile("Data/Default/Engine_Settings.ini", "settings");
  dir.WriteFile("Data/Scenario/Advisors.ini", "advisors");
  dir.WriteFile("Data/ПАПКА/Файл.TXT", "cyrillic");
  DropRealPathCache();
  struct TCase {
    const char* Path;
    const char* OnDisk;
    TRealFileKind Kind;
  } cases[] = {
      {"data/default/engine_settings.ini", "Data/Default/Engine_Settings.ini", TRealFileKind::rfkFile},
      {"data/scenario/advisors.ini", "Data/Scenario/Advisors.ini", TRealFileKind::rfkFile},
      {"data/папка/файл.txt", "Data/ПАПКА/Файл.TXT", TRealFileKind::rfkFile},
      {"data/default", "Data/Default", TRealFileKind::rfkFolder},
      {"data/default/missing.ini", "Data/Default/missing.ini", TRealFileKind::rfkNone},
      {"data/nowhere/missing.ini", "Data/nowhere/missing.ini", TRealFileKind::rfkNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(RealFileKind(Lower(dir, c.Path)), c.Kind);
    EXPECT_EQ(ResolveRealPath(Lower(dir, c.Path)), (dir.Path() / c.OnDisk).string());
  }
  // Opening goes through the same resolution, so the folded path reaches Engine_Settings.ini.
  auto stream = OpenRealFile(Lower(dir, "data/default/engine_settings.ini"), false);
  EXPECT_EQ(stream->ReadAll(), "settings");
}

// Needs a disk that tells cases apart, since rules.ini and Rules.ini must exist side by side. For
// b.ini there is no exact name, and both b.INI and B.ini fold to it. B.ini wins because 'B' (0x42)
// sorts before 'b' (0x62), so the choice doesn't hang on the order in which the disk lists its
// entries.
TEST(RealFiles, AnExactNameWinsAndOtherwiseTheSmallestFoldedMatch) {
  TTempDir dir;
  dir.WriteFile("rules.ini", "exact");
  dir.WriteFile("Rules.ini", "other case");
  dir.WriteFile("b.INI", "second");
  dir.WriteFile("B.ini", "first");
  DropRealPathCache();
  EXPECT_EQ(OpenRealFile(Lower(dir, "rules.ini"), false)->ReadAll(), "exact");
  EXPECT_EQ(OpenRealFile(Lower(dir, "b.ini"), false)->ReadAll(), "first");
}

TEST(RealFiles, CreatingMakesMissingFoldersLowerCaseBesideExistingOnes) {
  TTempDir dir;
  dir.WriteFile("Data/Saves/Old.qors", "old");
  DropRealPathCache();
  // Data/Saves is found and reused, while new/sub is missing and is made as spelled in the
  // request.
  ASSERT_TRUE(CreateRealFile(Lower(dir, "data/saves/new/sub/game.ini")));
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "Data/Saves/new/sub/game.ini"));
  // A second folder named data beside Data would split the files between two places.
  EXPECT_FALSE(fs::exists(dir.Path() / "data"));
  // An existing file of another case is kept, not doubled.
  ASSERT_TRUE(CreateRealFile(Lower(dir, "data/saves/old.qors")));
  // Creation reports success for a file that is already there and must not empty it.
  EXPECT_EQ(dir.ReadFile("Data/Saves/Old.qors"), "old");
  EXPECT_FALSE(fs::exists(dir.Path() / "Data/Saves/old.qors"));
  ASSERT_TRUE(ForceRealDirectories(Lower(dir, "data/maps/campaign")));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "Data/maps/campaign"));
}

TEST(RealFiles, CreatingNeverDoublesAFolderTheCacheHasNotSeenYet) {
  TTempDir dir;
  DropRealPathCache();
  // This lookup caches a folder without any Saves in it. The file written next makes that answer
  // stale, and creation has to notice Saves on disk rather than trust the cache and make saves
  // beside it.
  EXPECT_FALSE(RealFileExists(Lower(dir, "saves/a.ini")));
  dir.WriteFile("Saves/B.ini", "");
  ASSERT_TRUE(CreateRealFile(Lower(dir, "saves/a.ini")));
  EXPECT_TRUE(fs::exists(dir.Path() / "Saves/a.ini"));
  EXPECT_FALSE(fs::exists(dir.Path() / "saves"));
}

// Covers a file used as a parent folder, both for a new file and for a new folder, and a folder
// that already holds the name of the wanted file.
TEST(RealFiles, CreatingFailsWhereAFileOrFolderStandsInTheWay) {
  TTempDir dir;
  dir.WriteFile("Plain.txt", "file");
  fs::create_directories(dir.Path() / "Folder");
  DropRealPathCache();
  EXPECT_FALSE(CreateRealFile(Lower(dir, "plain.txt/child.ini")));
  EXPECT_FALSE(CreateRealFile(Lower(dir, "folder")));
  EXPECT_FALSE(ForceRealDirectories(Lower(dir, "plain.txt/sub")));
}

TEST(RealFiles, CreateAndDeleteDropTheCacheButOutsideChangesWaitForADrop) {
  TTempDir dir;
  DropRealPathCache();
  const std::string path = Lower(dir, "a/b.ini");
  // Caches the absence, so the true answer after CreateRealFile shows that creating dropped it.
  EXPECT_FALSE(RealFileExists(path));
  ASSERT_TRUE(CreateRealFile(path));
  EXPECT_TRUE(RealFileExists(path));
  EXPECT_TRUE(DeleteRealFile(path));
  EXPECT_FALSE(RealFileExists(path));
  // Deleting what is no longer there reports false rather than throwing.
  EXPECT_FALSE(DeleteRealFile(path));

  dir.WriteFile("a/B.ini", "written behind the layer's back");
  // The cached absence from the lookup after the deletion still answers here; a plain disk check
  // would say true.
  EXPECT_FALSE(RealFileExists(path));
  DropRealPathCache();
  EXPECT_TRUE(RealFileExists(path));
}

// A save written each turn must not make every folder from the root down be read again: a
// change through the layer, or one announced for a folder, forgets that folder and what lies
// under it, and nothing else.
TEST(RealFiles, AChangeForgetsOnlyTheFolderItWasMadeIn) {
  TTempDir dir;
  fs::create_directories(dir.Path() / "Saves/Sub");
  fs::create_directories(dir.Path() / "Logs");
  DropRealPathCache();
  const std::string saved = Lower(dir, "saves/sub/game.ini");
  const std::string other = Lower(dir, "logs/run.log");
  // Both absences must be cached before the files appear. Without these two lookups the later ones
  // would read the disk afresh and prove nothing.
  EXPECT_FALSE(RealFileExists(saved));
  EXPECT_FALSE(RealFileExists(other));
  dir.WriteFile("Logs/Run.log", "behind the layer's back");
  dir.WriteFile("Saves/Sub/Game.ini", "behind the layer's back");

  // Making a file in Saves forgets Saves and its subfolder Sub, so Game.ini comes into view, while
  // Logs keeps its old answer.
  ASSERT_TRUE(CreateRealFile(Lower(dir, "saves/new.ini")));
  EXPECT_TRUE(RealFileExists(saved));   // under the folder the file was made in
  EXPECT_FALSE(RealFileExists(other));  // elsewhere: still the cached answer

  DropRealPathCacheOf(Lower(dir, "LOGS"));
  EXPECT_TRUE(RealFileExists(other));
  EXPECT_EQ(ResolveRealPath(other), (dir.Path() / "Logs/Run.log").string());
}

TEST(RealFiles, OpeningForWritingKeepsTheContentAndReadOnlyRefusesWrites) {
  TTempDir dir;
  dir.WriteFile("Text.txt", "abcdef");
  DropRealPathCache();
  {
    // The inner scope closes the stream before the file is read back.
    auto stream = OpenRealFile(Lower(dir, "text.txt"), true);
    stream->WriteString("XY");
  }
  // Writing starts at position 0 and doesn't cut the file: two characters replace "ab" and "cdef"
  // stays.
  EXPECT_EQ(dir.ReadFile("Text.txt"), "XYcdef");
  auto readOnly = OpenRealFile(Lower(dir, "text.txt"), false);
  EXPECT_THROW(readOnly->WriteString("Z"), EWriteError);
  EXPECT_THROW(OpenRealFile(Lower(dir, "missing.txt"), false), EFOpenError);
}

TEST(RealFiles, ListingSkipsHiddenEntriesAndFindsTheFolderWithoutRegardToCase) {
  TTempDir dir;
  dir.WriteFile("Mods/Zeta.ini", "");
  dir.WriteFile("Mods/alpha.INI", "");
  dir.WriteFile("Mods/.hidden", "");
  dir.WriteFile("Mods/Sub/x", "");
  dir.WriteFile("Mods/.git/config", "");
  DropRealPathCache();
  const auto entries = ListRealDirectory(Lower(dir, "mods"));
  // Five entries lie directly in Mods; .hidden and .git are left out, which leaves three. They
  // come in byte order, where capitals precede small letters: S (0x53), Z (0x5A), a (0x61).
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Name, "Sub");
  EXPECT_TRUE(entries[0].IsFolder);
  EXPECT_EQ(entries[1].Name, "Zeta.ini");
  EXPECT_FALSE(entries[1].IsFolder);
  EXPECT_EQ(entries[2].Name, "alpha.INI");
  // A folder that doesn't exist lists as empty instead of raising an error.
  EXPECT_TRUE(ListRealDirectory(Lower(dir, "nothing")).empty());
}

TEST(RealFiles, TemporaryFilesAreGoneFromTheFolderAtOnce) {
  auto stream = CreateTemporaryFile("GAO");
  EXPECT_EQ(fs::path(stream->FileName()).filename().string().substr(0, 3), "GAO");
  // The name is gone while the stream stays usable, so nothing is left to clean up even if the
  // program ends abruptly.
  EXPECT_FALSE(fs::exists(stream->FileName()));
  stream->WriteString("content");
  // Writing leaves the position at the end, so it is set back before reading.
  stream->SetPosition(0);
  EXPECT_EQ(stream->ReadAll(), "content");
}

TEST(RealFiles, TemporaryFoldersAreNewAndPrivate) {
  const std::string first = CreateTemporaryFolder("Sim-");
  const std::string second = CreateTemporaryFolder("Sim-");
  for (const std::string& folder : {first, second}) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::is_empty(folder)) << folder;
    EXPECT_EQ(fs::path(folder).filename().string().substr(0, 4), "Sim-") << folder;
    // The mask drops the set-id and sticky bits, leaving the plain mode, which must be 0700.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_NE(first, second);
  // The folders outlive the call that made them, so the test removes them. The checks above are
  // EXPECT, not ASSERT, so a failed one still lets control get here.
  fs::remove_all(first);
  fs::remove_all(second);
}

}  // namespace
