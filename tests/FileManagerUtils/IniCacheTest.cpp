/*
 * Exercises the cache that hands out one shared ini object per file name. The fixture lays a
 * shipped rules.ini and mounts it, then tests look it up through TIniResource::GetIniFile, change
 * it with WithIniFile or a TIniWriter, and push it to disk with SaveCache. SaveCache, RemoveCache
 * and ClearCache drop the object: a reference already held stays readable, but the next lookup
 * gives a different object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "FileManagerUtils/IniStreams.h"
#include "tests/FileManagerUtils/IniFixture.h"

namespace {

class IniCacheTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    // The mark, the comment line and the missing blank line at the end show whether a save
    // happened: a rewritten file keeps the mark, loses the comment and gains a blank line after
    // the section.
    Write("default/rules.ini", "\xEF\xBB\xBF; shipped rules\r\n[Main]\r\nLevel=1\r\n");
    Mount();
  }
  static std::string Level(const TCachedIniRef& AFile) { return AFile->ReadString("Main", "Level", "none"); }
};

TEST_F(IniCacheTest, OnePathIsOneCachedFileThatFollowsTheLayers) {
  const TCachedIniRef file = TIniResource::GetIniFile(":active:\\rules.ini", true);
  // Lookup ignores letter case and accepts either slash, so both spellings must reach the same
  // object.
  EXPECT_EQ(TIniResource::GetIniFile(":ACTIVE:/Rules.INI", true), file);
  EXPECT_EQ(Level(file), "1");

  Write("mod/rules.ini", "[Main]\r\nLevel=2\r\n");
  // The directory connected later wins at the same mount point. The held object stays the cached
  // one but now reads Level=2 from mod, and falls back to 1 once mod is disconnected.
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  EXPECT_EQ(TIniResource::GetIniFile(":active:\\rules.ini", true), file);
  EXPECT_EQ(Level(file), "2");

  Manager().DisconnectDirectory("mod", ":active:\\");
  EXPECT_EQ(Level(file), "1");
  // With default gone no layer holds the file, so the object is dropped instead of keeping stale
  // values.
  Manager().DisconnectDirectory("default", ":active:\\");
  EXPECT_TRUE(file->Dropped());
  EXPECT_RAISES_MSG(TIniResource::GetIniFile(":active:\\rules.ini", true), EFileNotFoundException,
                    "Файл :active:\\rules.ini не найден!");
}

TEST_F(IniCacheTest, AFileFoundNowhereIsAnErrorToReadAndCreatedToWrite) {
  EXPECT_RAISES_MSG(TIniResource::GetIniFile(":active:\\Missing.ini", true), EFileNotFoundException,
                    "Файл :active:\\Missing.ini не найден!");
  // Passing false asks for a writable file, which is created at once in the mounted default folder
  // under a lower-case name.
  const TCachedIniRef created = TIniResource::GetIniFile(":active:\\Missing.ini", false);
  EXPECT_TRUE(created->ReadSections().empty());
  EXPECT_TRUE(std::filesystem::exists(FDir.Path() / "Data/default/missing.ini"));
}

TEST_F(IniCacheTest, SavingWritesOnlyAChangedFileAndThenDropsIt) {
  const std::string shipped = FDir.ReadFile("Data/default/rules.ini");
  const TCachedIniRef read = TIniResource::GetIniFile(":active:\\rules.ini", true);
  // Nothing was changed, so the bytes on disk stay as shipped, comment included, yet the object is
  // still dropped.
  SaveCache(":active:\\rules.ini");
  EXPECT_EQ(FDir.ReadFile("Data/default/rules.ini"), shipped);
  EXPECT_TRUE(read->Dropped());

  const TCachedIniRef changed = TIniResource::GetIniFile(":active:\\rules.ini", false);
  EXPECT_NE(changed, read);
  WithIniFile(":active:\\rules.ini", false, [](TFixedIniFile& AFile) { AFile.WriteString("Main", "Level", "5"); });
  SaveCache(":active:\\rules.ini");
  EXPECT_EQ(FDir.ReadFile("Data/default/rules.ini"), "\xEF\xBB\xBF[Main]\r\nLevel=5\r\n\r\n");
  EXPECT_NE(TIniResource::GetIniFile(":active:\\rules.ini", true), changed);

  // Saving a name that was never cached neither raises nor creates a file.
  SaveCache(":active:\\never-used.ini");
  EXPECT_FALSE(Manager().FileExists(":active:\\never-used.ini"));
}

TEST_F(IniCacheTest, SavingReplacesTheFileWholeAndKeepsItsMode) {
  const std::filesystem::path real = FDir.Path() / "Data/default/rules.ini";
  std::filesystem::permissions(real, std::filesystem::perms(0640));
  // Taken before the extra link is made. The link raises the count by one, and it returns to this
  // value only if the save puts a new file under the name.
  const auto before = std::filesystem::hard_link_count(real);
  // A second name for the old content: a file rewritten in place would change under it.
  std::filesystem::create_hard_link(real, FDir.Path() / "Data/old-rules");
  WithIniFile(":active:\\rules.ini", false, [](TFixedIniFile& AFile) { AFile.WriteString("Main", "Level", "7"); });
  SaveCache(":active:\\rules.ini");
  EXPECT_EQ(FDir.ReadFile("Data/default/rules.ini"), "\xEF\xBB\xBF[Main]\r\nLevel=7\r\n\r\n");
  EXPECT_EQ(FDir.ReadFile("Data/old-rules"), "\xEF\xBB\xBF; shipped rules\r\n[Main]\r\nLevel=1\r\n");
  EXPECT_EQ(std::filesystem::hard_link_count(real), before);
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
  for (const auto& entry : std::filesystem::directory_iterator(real.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

TEST_F(IniCacheTest, ASaveThatFailsKeepsTheChangeForTheNextSave) {
  WithIniFile(":active:\\rules.ini", false, [](TFixedIniFile& AFile) { AFile.WriteString("Main", "Level", "8"); });
  const std::filesystem::path folder = FDir.Path() / "Data/default";
  // Moving the folder away makes the save fail when it creates its file. The object must stay
  // cached with Level=8 and still count as changed, because the second save below writes it
  // without another WriteString.
  std::filesystem::rename(folder, FDir.Path() / "Data/away");
  EXPECT_THROW(SaveCache(":active:\\rules.ini"), EFCreateError);
  EXPECT_EQ(Level(TIniResource::GetIniFile(":active:\\rules.ini", true)), "8");
  std::filesystem::rename(FDir.Path() / "Data/away", folder);
  SaveCache(":active:\\rules.ini");
  EXPECT_EQ(FDir.ReadFile("Data/default/rules.ini"), "\xEF\xBB\xBF[Main]\r\nLevel=8\r\n\r\n");
}

TEST_F(IniCacheTest, AFileInUseIsNotDroppedBeforeItsUserLetsGo) {
  // Each refused drop waits this long for the monitor, so the short value keeps the test quick;
  // TearDown puts 5000 back.
  SetCachedFileWaitTimeout(50);
  const TCachedIniRef file = TIniResource::GetIniFile(":active:\\rules.ini", true);
  TEvent held, release;
  std::thread user([&] {
    TMonitorLock lock(file->Monitor());
    held.SetEvent();
    release.WaitFor(10000);
  });
  // Without this wait RemoveCache could run before the other thread owns the monitor, and would
  // succeed.
  held.WaitFor(10000);
  EXPECT_RAISES_MSG(RemoveCache(":active:\\Rules.ini"), Exception, "Файл используется: :active:\\Rules.ini");
  EXPECT_RAISES_MSG(ClearCache(), Exception, "Файл используется: :active:\\rules.ini");
  EXPECT_FALSE(file->Dropped());
  EXPECT_EQ(TIniResource::GetIniFile(":active:\\rules.ini", true), file);
  // Must come before join, or the thread would sit out its whole timeout.
  release.SetEvent();
  user.join();
  RemoveCache(":active:\\Rules.ini");
  EXPECT_TRUE(file->Dropped());
}

TEST_F(IniCacheTest, AStreamWhoseFileWasDroppedFetchesItAgain) {
  TIniWriter writer(":active:\\rules.ini");
  const TCachedIniRef before = TIniResource::GetIniFile(":active:\\rules.ini", false);
  ClearCache();
  EXPECT_TRUE(before->Dropped());
  // The writer was opened on the object that ClearCache dropped. Its write must go to a freshly
  // fetched one, leaving the old object at Level=1.
  writer.WriteValue("Main", "Level", std::string_view("7"));
  const TCachedIniRef after = TIniResource::GetIniFile(":active:\\rules.ini", false);
  EXPECT_NE(after, before);
  EXPECT_EQ(Level(after), "7");
  EXPECT_EQ(Level(before), "1");
}

}  // namespace
