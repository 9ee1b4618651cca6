/*
 * Exercises lookup, layering, listing, writing and deletion of the file manager on real folders
 * below a temporary data root. A typical test lays files with Write, connects folders or add-ons
 * at mount points such as :active:, then checks what a link, stream or listing gives and which
 * file on disk changed. Connection order matters: of two folders at one mount point, the later one
 * answers first. A link that is held stays the same object when its file moves to another layer,
 * and its subscribers hear "updated".
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FileManagerUtils/FileManager.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"
#include "tests/FileManagerUtils/TestAddOn.h"

namespace {

namespace fs = std::filesystem;

// Case, slash direction, dot segments and an absolute path all lead to one link, compared here by
// address. Write puts "Data/" in front of the name, so the file lies in a data folder inside the
// data root, and its normal name from that root is data\rules.ini.
TEST_F(FileManagerTest, DifferentlyWrittenPathsNameOneFile) {
  Write("Data/Rules.INI", "rules");
  const auto link = Manager().GetFileLink("Data/Rules.INI");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Manager().GetFileLink("data\\rules.ini"), link);
  EXPECT_EQ(Manager().GetFileLink("./data/x/../rules.ini"), link);
  EXPECT_EQ(Manager().GetFileLink((FDir.Path() / "Data/data/RULES.ini").string()), link);
  EXPECT_EQ(link->FullName(), "data\\rules.ini");
  EXPECT_EQ(ReadLink(link), "rules");
}

// Normal names are lower case while the disk keeps its own spelling, so on a file system that
// tells case apart each folder and file name has to be matched without regard to it. The listing
// gives the normal virtual name, not the spelling on disk.
TEST_F(FileManagerTest, LookupsFindMixedCaseFilesOnDisk) {
  Write("Default/Engine_Settings.ini", "engine");
  Write("Default/Scenarios/Main/Advisors.ini", "advisors");
  Manager().ConnectDirectoryAs("default", ":active:\\");
  EXPECT_EQ(Read(":active:\\engine_settings.ini"), "engine");
  EXPECT_EQ(Read(":Active:/Scenarios/MAIN/advisors.INI"), "advisors");
  std::vector<std::string> list;
  Manager().GetFilesInDir(":active:\\scenarios\\main", "*.ini", ftFiles, list);
  EXPECT_EQ(list, std::vector<std::string>{":active:\\scenarios\\main\\advisors.ini"});
}

TEST_F(FileManagerTest, AModLayeredOverDefaultWinsUntilItIsRemoved) {
  Write("default/rules.ini", "default rules");
  Write("default/only.ini", "only in default");
  Write("Mods/Best/Rules.ini", "mod rules");
  // The result is the connection's index, counted from 0; DisconnectDirectory below accepts such
  // an index in place of the two paths.
  EXPECT_EQ(Manager().ConnectDirectoryAs("default", ":active:\\"), 0);
  EXPECT_EQ(Manager().ConnectDirectoryAs("mods\\best", ":active:\\"), 1);
  EXPECT_EQ(Read(":active:\\rules.ini"), "mod rules");
  EXPECT_EQ(Read(":active:\\only.ini"), "only in default");
  EXPECT_FALSE(Manager().FileExists(":active:\\missing.ini"));
  // A mount point itself does not count as a file.
  EXPECT_FALSE(Manager().FileExists(":active:"));

  // The lookup above has already tied rules.ini to the mod, so disconnecting has to lead the next
  // read back to the default folder.
  Manager().DisconnectDirectory("mods\\best", ":active:\\");
  EXPECT_EQ(Read(":active:\\rules.ini"), "default rules");
  // With the mod gone, index 0 is the default folder. Removing it leaves the mount point without a
  // layer, and the earlier successful reads must not keep the file visible.
  Manager().DisconnectDirectory(0);
  EXPECT_EQ(Read(":active:\\rules.ini"), "<none>");
}

TEST_F(FileManagerTest, DisconnectingAFolderRemovesEveryConnectionOfItAtThatRoot) {
  Write("default/rules.ini", "default rules");
  Write("mod/rules.ini", "mod rules");
  Manager().ConnectDirectoryAs("default", ":active:\\");
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  // The same folder is connected twice at :active:. Were one of the two left after the disconnect,
  // rules.ini would still read "mod rules".
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  Manager().ConnectDirectoryAs("mod", ":other:\\");
  // Both paths are matched by their normal form: the case differs and the mount point lacks its
  // closing backslash. The connection at :other: has another target and stays.
  Manager().DisconnectDirectory("MOD", ":Active:");
  EXPECT_EQ(Read(":active:\\rules.ini"), "default rules");
  EXPECT_EQ(Read(":other:\\rules.ini"), "mod rules");
}

TEST_F(FileManagerTest, AnAddOnAtAVirtualFolderAnswersOnlyWhereNoFolderDoes) {
  Write("gfx/a.png", "gfx folder");
  Write("gfx/d.png", "gfx folder");
  Write("default/gfx/b.png", "default folder");
  // Two folders cover :active:\gfx\: this one directly, and the default folder through its own gfx
  // subfolder.
  Manager().ConnectDirectoryAs("gfx", ":active:\\gfx\\");
  Manager().ConnectDirectoryAs("default", ":active:\\");
  // The pack repeats a.png and b.png, which folders already supply, so it gets to answer for c.png
  // and the icon alone. The member Icons\E.PNG is found under a lower-case path.
  const auto pack = TTestAddOn::Make({{"a.png", "pack"}, {"b.png", "pack"}, {"c.png", "pack"}, {"Icons\\E.PNG", "pack"}});
  Manager().ConnectAddOnAs(pack, ":active:\\gfx\\");
  // Mounted at the real folder of a connection, an add-on is asked right after its disk file.
  const auto atDefault = TTestAddOn::Make({{"gfx\\d.png", "at default"}});
  // The default folder is the newer connection. It has no gfx/d.png on disk, so this add-on
  // answers before the search reaches the older gfx folder, which does hold a d.png.
  Manager().ConnectAddOnAs(atDefault, "default\\");

  struct TCase {
    const char* Path;
    const char* Content;
    bool FromAddOn;
  } cases[] = {
      {":active:\\gfx\\a.png", "gfx folder", false},
      {":active:\\gfx\\b.png", "default folder", false},
      {":active:\\gfx\\c.png", "pack", true},
      {":active:\\gfx\\icons\\e.png", "pack", true},
      {":active:\\gfx\\d.png", "at default", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const auto link = Manager().GetFileLink(c.Path);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->IsAddOn(), c.FromAddOn);
    EXPECT_EQ(ReadLink(link), c.Content);
  }
  EXPECT_FALSE(Manager().FileExists(":active:\\gfx\\f.png"));
}

TEST_F(FileManagerTest, WritingGoesIntoTheNewestConnectionCoveringThePath) {
  Write("default/only.ini", "old");
  // The mod folder starts out empty, so a file that turns up in it was put there by the manager.
  fs::create_directories(FDir.Path() / "Data/Mods/Best");
  Manager().ConnectDirectoryAs("default", ":active:\\");
  Manager().ConnectDirectoryAs("mods\\best", ":active:\\");

  // No layer has this file, so it is made in the newest one, together with its missing folder.
  // Both are created under their normal names: New\X.ini becomes new/x.ini on disk.
  auto created = Manager().GetFileStream(":active:\\New\\X.ini", {soNeedWrite});
  ASSERT_NE(created, nullptr);
  created->WriteString("new");
  // Freeing the stream closes the file, so the following check reads from disk what was written.
  created.reset();
  EXPECT_EQ(FDir.ReadFile("Data/Mods/Best/new/x.ini"), "new");
  EXPECT_FALSE(fs::exists(FDir.Path() / "Data/default/new"));
  EXPECT_EQ(Read(":active:\\new\\x.ini"), "new");

  // A file only an older layer has is opened where it is.
  auto existing = Manager().GetFileStream(":active:\\only.ini", {soNeedWrite});
  ASSERT_NE(existing, nullptr);
  // The new text is as long as the old one, so the check holds whether or not opening for writing
  // empties the file.
  existing->WriteString("NEW");
  existing.reset();
  EXPECT_EQ(FDir.ReadFile("Data/default/only.ini"), "NEW");

  // CreateFileLink always ends in the newest layer, moving a link that pointed lower.
  std::vector<std::string> log;
  TRecorder reader{&log, "reader"};
  // At this point the link stands for the file in the default folder, as the mod has none.
  const auto link = Manager().GetFileLink(":active:\\only.ini");
  ASSERT_TRUE(link->Subscribe(reader.Container()));
  // The same link object comes back, now standing for a new empty file in the mod folder. Its
  // subscriber hears one update, and "NEW" in the default folder is hidden from then on.
  EXPECT_EQ(Manager().CreateFileLink(":active:\\only.ini"), link);
  EXPECT_EQ(log, std::vector<std::string>{"reader:updated"});
  EXPECT_EQ(ReadLink(link), "");
  EXPECT_TRUE(fs::is_regular_file(FDir.Path() / "Data/Mods/Best/only.ini"));
  // The recorder and its log live in this function while the manager lasts until TearDown, so the
  // subscription has to end here.
  link->Unsubscribe(reader.Container());
}

TEST_F(FileManagerTest, AFileThatCannotBeCreatedRaises) {
  Write("plain", "a file, not a folder");
  // Connecting a plain file as a folder raises nothing; the error comes when a file has to be made
  // below it.
  Manager().ConnectDirectoryAs("plain", ":blocked:\\");
  EXPECT_RAISES_MSG(Manager().GetFileStream(":blocked:\\x.ini", {soNeedWrite}), EFileManagerException, "Can't create file");
  // No connection covers a mount point, and mount points are never made on disk.
  EXPECT_RAISES_MSG(Manager().CreateFileLink("\\:userData\\settings.ini"), EFileManagerException, "Can't create file");
  // In this test nothing is connected at :active:, so the path has no real folder to go to. The
  // check after it makes sure that no folder with that literal name was made under the root.
  EXPECT_RAISES_MSG(Manager().CreateFileLink(":active:\\settings.ini"), EFileManagerException, "Can't create file");
  EXPECT_FALSE(fs::exists(FDir.Path() / "Data/:active:"));
}

TEST_F(FileManagerTest, AMissingFileIsNoError) {
  // The default folder does not exist on disk. Connecting it is still allowed, and lookups through
  // it simply find nothing.
  Manager().ConnectDirectoryAs("default", ":active:\\");
  EXPECT_EQ(Manager().GetFileStream(":active:\\missing.ini", {soNeedReset, soNeedSize}), nullptr);
  EXPECT_EQ(Manager().GetFileLink(":active:\\missing.ini"), nullptr);
  EXPECT_NO_THROW(Manager().DeleteFile(":active:\\missing.ini"));
  // A miss is not cached.
  EXPECT_EQ(Manager().Cache()->GetDirectory(":active:"), nullptr);
}

TEST_F(FileManagerTest, DeletingADiskFileRevealsTheLowerLayerAndAMemberRaises) {
  Write("default/rules.ini", "default");
  Write("mod/rules.ini", "mod");
  Manager().ConnectDirectoryAs("default", ":active:\\");
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  std::vector<std::string> log;
  TRecorder reader{&log, "reader"};
  const auto link = Manager().GetFileLink(":active:\\rules.ini");
  ASSERT_TRUE(link->Subscribe(reader.Container()));
  // The mod's copy is removed from disk, and the link moves down to the default copy. Since a file
  // still answers under that name, the subscriber hears "updated" and not "deleted".
  Manager().DeleteFile(":active:\\rules.ini");
  EXPECT_FALSE(fs::exists(FDir.Path() / "Data/mod/rules.ini"));
  EXPECT_EQ(log, std::vector<std::string>{"reader:updated"});
  EXPECT_EQ(ReadLink(link), "default");
  link->Unsubscribe(reader.Container());

  const auto pack = TTestAddOn::Make({{"member.ini", "m"}});
  Manager().ConnectAddOnAs(pack, ":pack:\\");
  EXPECT_RAISES_MSG(Manager().DeleteFile(":pack:\\member.ini"), ENotImplemented,
                    "Deleting a file from the addon is not yet implemented.");
}

TEST_F(FileManagerTest, ListingIsTheSortedUnionOfEveryLayer) {
  Write("default/buildings/a.ini", "");
  Write("default/buildings/b.ini", "");
  Write("default/buildings/x.txt", "");
  Write("default/buildings/.hidden.ini", "");
  Write("default/buildings/Old/o.ini", "");
  // B.INI is the same file as the default layer's b.ini once case is ignored, so the union lists
  // it once.
  Write("mod/Buildings/B.INI", "");
  Write("mod/Buildings/C.ini", "");
  Manager().ConnectDirectoryAs("default", ":active:\\");
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  // This folder exists neither on disk nor in an add-on, so the connection alone has to make it
  // show.
  Manager().ConnectDirectoryAs("gfx", ":active:\\gfx\\");
  Manager().ConnectAddOnAs(TTestAddOn::Make({{"buildings\\d.ini", ""}, {"buildings\\sub\\e.ini", ""}, {"other.ini", ""}}), ":active:\\");
  Manager().ConnectAddOnAs(TTestAddOn::Make({{"deep\\f.ini", ""}}), ":active:\\buildings\\packed\\");

  // Results are appended: "kept" stays first, though it would sort after names that begin with a
  // colon. The sorting and the returned count of 4 cover the new names alone. The file .hidden.ini
  // fits the mask and is still left out.
  std::vector<std::string> list{"kept"};
  EXPECT_EQ(Manager().GetFilesInDir(":Active:\\Buildings", "*.INI", ftFiles, list), 4);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", ":active:\\buildings\\a.ini", ":active:\\buildings\\b.ini",
                                           ":active:\\buildings\\c.ini", ":active:\\buildings\\d.ini"}));

  list.clear();
  // The three folders come from three sources: old from the disk, packed from the mount point of
  // an add-on, and sub from a member's path. A closing backslash marks each as a folder.
  Manager().GetFilesInDir(":active:\\buildings\\", "*", ftFolders, list);
  EXPECT_EQ(list, (std::vector<std::string>{":active:\\buildings\\old\\", ":active:\\buildings\\packed\\",
                                           ":active:\\buildings\\sub\\"}));

  list.clear();
  // Files of the folder itself are included along with those below it, and the walk passes through
  // mount points and member paths alike.
  Manager().GetFilesInDir(":active:\\buildings", "*.ini", ftFilesInSubfolders, list);
  EXPECT_EQ(list, (std::vector<std::string>{
                      ":active:\\buildings\\a.ini", ":active:\\buildings\\b.ini", ":active:\\buildings\\c.ini",
                      ":active:\\buildings\\d.ini", ":active:\\buildings\\old\\o.ini",
                      ":active:\\buildings\\packed\\deep\\f.ini", ":active:\\buildings\\sub\\e.ini"}));

  // A folder that exists only as a mount point still shows.
  list.clear();
  Manager().GetFilesInDir(":active:", "*", ftFolders, list);
  EXPECT_EQ(list, (std::vector<std::string>{":active:\\buildings\\", ":active:\\gfx\\"}));

  list.clear();
  // The mask applies to files; folders are listed although their names do not end in .ini.
  Manager().GetFilesInDir(":active:", "*.ini", ftAllInFolder, list);
  EXPECT_EQ(list, (std::vector<std::string>{":active:\\buildings\\", ":active:\\gfx\\", ":active:\\other.ini"}));
}

// Files put into or taken from a folder behind the manager's back, after it listed and looked up
// the folder's files: each listing shows the folder as it is then, and what it lists opens.
TEST_F(FileManagerTest, AListingShowsWhatWasPutIntoTheFolderBehindItsBack) {
  Write("user/saves/a.qors", "a");
  Manager().ConnectDirectoryAs("user", "\\:userData");
  const auto listed = [this] {
    std::vector<std::string> list;
    Manager().GetFilesInDir("\\:userData\\saves\\", "*.qors", ftFiles, list);
    return list;
  };
  ASSERT_EQ(listed(), std::vector<std::string>{"\\:userdata\\saves\\a.qors"});
  // Asking for b.qors before it exists must not leave a remembered miss, or the listing and the
  // read below would fail.
  EXPECT_FALSE(Manager().FileExists("\\:userData\\saves\\b.qors"));
  Write("user/saves/B.qors", "b");
  EXPECT_EQ(listed(), (std::vector<std::string>{"\\:userdata\\saves\\a.qors", "\\:userdata\\saves\\b.qors"}));
  EXPECT_EQ(Read("\\:userData\\saves\\b.qors"), "b");
  fs::remove(FDir.Path() / "Data/user/saves/a.qors");
  // The removed file had been listed before, so the listing has to drop what is gone as well as
  // add what is new.
  EXPECT_EQ(listed(), std::vector<std::string>{"\\:userdata\\saves\\b.qors"});
}

TEST_F(FileManagerTest, DebugSettingsListsTheLayersNewestFirst) {
  Manager().ConnectDirectoryAs("default", ":active:\\");
  Manager().ConnectDirectoryAs("/Home/Player/Tessvar", "\\:userData");
  Manager().ConnectAddOnAs(TTestAddOn::Make({}), ":active:\\gfx\\");
  const std::string root = Manager().RootDirectory();
  EXPECT_EQ(Manager().DebugSettings(), "Root: " + root + "\r\n" +
                                           "Connections:\r\n" +
                                           "  To folder: \\:userdata\\  From: \\home\\player\\tessvar\\\r\n" +
                                           "  To folder: " + root + ":active:\\  From: " + root + "default\\\r\n" +
                                           "AddOns:\r\n" +
                                           "  To folder: " + root + ":active:\\gfx\\\r\n");
}

TEST_F(FileManagerTest, AMemberNeedingAHandleIsCopiedToATemporaryFile) {
  const auto pack = TTestAddOn::Make({{"sound.wav", "RIFF data"}});
  Manager().ConnectAddOnAs(pack, ":active:\\sfx\\");

  // Without soNeedHandle the member's stream is handed out as it is, not as a file stream.
  auto plain = Manager().GetFileStream(":active:\\sfx\\sound.wav", {soNeedSize});
  EXPECT_EQ(dynamic_cast<TFileStream*>(plain.get()), nullptr);

  const TStreamOptions options{soNeedHandle, soNeedReset};
  auto handled = Manager().GetFileStream(":active:\\sfx\\sound.wav", options);
  auto* file = dynamic_cast<TFileStream*>(handled.get());
  ASSERT_NE(file, nullptr);
  // The add-on receives the caller's options unchanged, including the handle request that the
  // manager meets with its own copy.
  EXPECT_EQ(pack->LastOptions(), options);
  EXPECT_EQ(file->Position(), 0);
  EXPECT_EQ(file->ReadAll(), "RIFF data");
  // The temporary file has no name on disk while its stream is still open. On POSIX systems an
  // open file stays readable after its name is removed, so nothing is left behind once the stream
  // is freed.
  EXPECT_FALSE(fs::exists(file->FileName()));
}

}  // namespace
