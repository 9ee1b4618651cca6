/*
 * Checks the command line switches and the folders they choose: the user's own folder, graphics
 * packs, mods and the locale. A test sets the parameters, has TFU find or create the user folder,
 * and lets PrepareCustomFolder mount the layers and return them as a plan. Reading one file name
 * that several layers hold then tells which layer wins. Parameters and folders outlast a single
 * start, so tests that start more than once close the manager and clear TFU in between.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/UserFolders.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;

// HasParam looks at all parameters, values included, which is why "mine" is found. TryGetParam
// tells two cases apart: an absent switch returns false and leaves the variable alone, while a
// switch at the very end returns true and empties it.
TEST(CommandLineTest, SwitchesMatchWithoutRegardToCaseAndTakeTheNextParameter) {
  SetCommandLineParams({"/Custom", "Mine", "/activeMods", "a|b", "/LOCAL"});
  std::string value = "unchanged";
  EXPECT_TRUE(HasParam("/custom"));
  EXPECT_TRUE(HasParam("mine"));
  EXPECT_FALSE(HasParam("/pack"));
  EXPECT_TRUE(TryGetParam("/CUSTOM", value));
  EXPECT_EQ(value, "Mine");
  EXPECT_TRUE(TryGetParam("/activemods", value));
  EXPECT_EQ(value, "a|b");
  EXPECT_TRUE(TryGetParam("/local", value));  // the last parameter has no value
  EXPECT_EQ(value, "");
  value = "unchanged";
  EXPECT_FALSE(TryGetParam("/pack", value));
  EXPECT_EQ(value, "unchanged");

  const char* argv[] = {"tessvar", "/pack", "maps"};
  // The first entry is the program's name and is not kept as a parameter.
  SetCommandLine(3, argv);
  EXPECT_EQ(CommandLineParams(), (std::vector<std::string>{"/pack", "maps"}));
  SetCommandLineParams({});
}

// A home folder of its own, a data root with the standard folders, and the switches a test
// gives.
class UserFoldersTest : public FileManagerTest {
protected:
  // HOME points into the test's own folder, and XDG_CONFIG_HOME is given no value, so settings of
  // the machine cannot lead the search for Documents elsewhere. FDir belongs to the base class and
  // is ready by then.
  UserFoldersTest() : FHome("HOME", FDir / "home"), FConfig("XDG_CONFIG_HOME", std::nullopt) {}
  void SetUp() override {
    Write("default/rules.ini", "default");
    Write("default/z.txt", "default");
    Write("gfx/icon.png", "data gfx");
    Write("sfx/click.wav", "data sfx");
    Write("music/theme.ogg", "data music");
    Write("locale/ruRu/Messages.csv", "ru texts");
    Write("locale/ruRu/gfx/flag.png", "ru flag");
  }
  void TearDown() override {
    FileManagerTest::TearDown();
    TFU::Clear();
    SetCommandLineParams({});
  }
  // The user folder's files below Documents/Tessvar.
  void WriteUser(const std::string& ARelative, const std::string& AContent) {
    FDir.WriteFile("home/Documents/Tessvar/" + ARelative, AContent);
  }
  // The order matters: the switches have to be set before TFU reads them, and the user folder has
  // to be known before the custom folders below it can be mounted. The returned plan lists the
  // connections in the order they were made.
  TFolderConnections Start(std::vector<std::string> AParams) {
    SetCommandLineParams(std::move(AParams));
    Manager();
    TFU::InitUserFiles();
    return TFU::PrepareCustomFolder(":active:");
  }

  TScopedEnv FHome;
  TScopedEnv FConfig;
};

mode_t ModeOf(const fs::path& APath) {
  // Zeroed first, so a path that cannot be examined gives mode 0, which never equals the 0700 the
  // tests expect.
  struct stat info {};
  ::stat(APath.c_str(), &info);
  return info.st_mode & 0777;
}

TEST_F(UserFoldersTest, TheUserFolderLiesUnderDocumentsAndIsMounted) {
  // The last case has the switch but no name after it, and so falls back to the usual folder.
  const struct {
    std::vector<std::string> Params;
    std::string Name;
  } cases[] = {{{}, "Tessvar"}, {{"/custom", "Другая"}, "Другая"}, {{"/CUSTOM"}, "Tessvar"}};
  for (const auto& c : cases) {
    SetCommandLineParams(c.Params);
    Manager();
    TFU::InitUserFiles();
    const fs::path game = FDir.Path() / "home/Documents" / c.Name;
    EXPECT_EQ(TFU::UserGameDirectory(), game.string() + "/") << c.Name;
    EXPECT_EQ(TFU::UserMapsDirectory(), (game / "maps").string() + "/") << c.Name;
    EXPECT_EQ(TFU::UserModsDirectory(), (game / "campanings").string() + "/") << c.Name;
    // The folders are created by InitUserFiles, open to their owner alone.
    for (const fs::path& folder : {game, game / "maps", game / "campanings"}) EXPECT_EQ(ModeOf(folder), 0700u) << folder;

    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // complete before the next line reads it.
    Manager().GetFileStream("\\:userData\\settings.ini", {soNeedWrite})->WriteString("user settings");
    EXPECT_EQ(FDir.ReadFile("home/Documents/" + c.Name + "/settings.ini"), "user settings");
    // The user's maps are mounted over the data's folder of the same name: both.map comes from the
    // user, while data.map still shows through. The campaigns appear one level deeper, below
    // campanings\mods.
    FDir.WriteFile("home/Documents/" + c.Name + "/maps/both.map", "user map");
    FDir.WriteFile("home/Documents/" + c.Name + "/campanings/story.ini", "user campaign");
    Write("maps/both.map", "data map");
    Write("maps/data.map", "data only map");
    EXPECT_EQ(Read("maps\\both.map"), "user map");
    EXPECT_EQ(Read("maps\\data.map"), "data only map");
    EXPECT_EQ(Read("campanings\\mods\\story.ini"), "user campaign");
    // The next case needs a new manager and empty TFU state, or it would meet the mounts of this
    // one.
    Close();
    TFU::Clear();
  }
}

TEST_F(UserFoldersTest, AGivenUserFolderTakesThePlaceOfTheOneUnderDocuments) {
  // "/custom" names a folder under Documents only; a given folder is used as it stands.
  SetCommandLineParams({"/custom", "Other"});
  Manager();
  const fs::path game = FDir.Path() / "elsewhere" / "Sim User";
  TFU::InitUserFilesAt(game.string());
  EXPECT_EQ(TFU::UserGameDirectory(), game.string() + "/");
  EXPECT_EQ(TFU::UserModsDirectory(), (game / "campanings").string() + "/");
  for (const fs::path& folder : {game, game / "maps", game / "campanings"}) EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  Manager().GetFileStream("\\:userData\\settings.ini", {soNeedWrite})->WriteString("user settings");
  EXPECT_EQ(FDir.ReadFile("elsewhere/Sim User/settings.ini"), "user settings");
  FDir.WriteFile("elsewhere/Sim User/campanings/story.ini", "user campaign");
  EXPECT_EQ(Read("campanings\\mods\\story.ini"), "user campaign");
  // Not even an empty Documents folder may be made when another place was given.
  EXPECT_FALSE(fs::exists(FDir.Path() / "home" / "Documents"));
}

TEST_F(UserFoldersTest, AUserFolderNameThatIsNoPlainNameIsRefused) {
  for (const char* name : {"../escape", "a/b", ".."}) {
    SetCommandLineParams({"/custom", name});
    Manager();
    EXPECT_THROW(TFU::InitUserFiles(), EArgumentException) << name;
  }
  // Where "../escape" would lead from home/Documents if the name were simply appended.
  EXPECT_FALSE(fs::exists(FDir.Path() / "home/escape"));
}

TEST_F(UserFoldersTest, ModsAreMountedInTheirOrderAndTheLastWins) {
  for (const char* mod : {"a", "b", "c"}) WriteUser(std::string("mods/") + mod + "/rules.ini", mod);
  WriteUser("mods/a/only_a.ini", "a");
  // Names are parted by "|", trimmed, and dropped when empty, so this gives a, b and c. They are
  // mounted in that order and the newest connection is asked first, which is why rules.ini comes
  // from c.
  const TFolderConnections plan = Start({"/activeMods", "a| b||c"});
  EXPECT_EQ(Read(":active:\\rules.ini"), "c");
  EXPECT_EQ(Read(":active:\\only_a.ini"), "a");
  EXPECT_EQ(Read(":active:\\z.txt"), "default");

  const std::string user = TFU::UserGameDirectory();
  std::vector<std::string> mods;
  // The default folder is connected to the same root, so it has to be left out to get the mods
  // alone.
  for (const auto& info : plan)
    if (info.Root == ":active:\\" && info.OldFolder != "default") mods.push_back(info.OldFolder);
  EXPECT_EQ(mods, (std::vector<std::string>{user + "mods/a", user + "mods/b", user + "mods/c"}));
  // The standard layers come first, in their order.
  ASSERT_GE(plan.size(), 4u);
  EXPECT_EQ(plan[0].OldFolder, "gfx");
  EXPECT_EQ(plan[0].Root, ":active:\\gfx\\");
  EXPECT_EQ(plan[3].OldFolder, "default");
  EXPECT_EQ(plan[3].Root, ":active:\\");
}

// A pack or mod that is missing still gets its place in the plan, and reading simply falls through
// to the layers below. The pack is planned ahead of the mods.
TEST_F(UserFoldersTest, PacksAndModsThatDoNotExistAreMountedQuietlyAndFindNothing) {
  WriteUser("mods/real/rules.ini", "real");
  TFolderConnections plan;
  ASSERT_NO_THROW(plan = Start({"/activeGFX", "nopack", "/activeMods", "ghost|real"}));
  EXPECT_EQ(Read(":active:\\rules.ini"), "real");
  EXPECT_EQ(Read(":active:\\gfx\\icon.png"), "data gfx");
  const std::string user = TFU::UserGameDirectory();
  std::vector<std::string> planned;
  for (const auto& info : plan)
    if (info.OldFolder.starts_with(user)) planned.push_back(info.OldFolder);
  EXPECT_EQ(planned, (std::vector<std::string>{user + "nopack", user + "mods/ghost", user + "mods/real"}));
}

TEST_F(UserFoldersTest, AModAsFolderAndArchiveLetsFoldersWin) {
  WriteUser("mods/m/x.txt", "folder");
  FDir.WriteFile("home/Documents/Tessvar/mods/m.zip",
                 BuildRawZip({{"x.txt", "zip"}, {"y.txt", "zip only"}, {"z.txt", "zip"}}));
  // Folders are asked before archives, whatever the order of mounting. So z.txt comes from the
  // default folder, although the mod's archive has it too and was connected later; y.txt is in the
  // archive alone and is found there.
  const TFolderConnections plan = Start({"/activeMods", "m"});
  EXPECT_EQ(Read(":active:\\x.txt"), "folder");
  EXPECT_EQ(Read(":active:\\y.txt"), "zip only");
  EXPECT_EQ(Read(":active:\\z.txt"), "default");
  // The archive is planned before the folder.
  EXPECT_NE(plan[4].AddOn, nullptr);
  EXPECT_EQ(plan[5].OldFolder, TFU::UserGameDirectory() + "mods/m");

  // The planned connections undo exactly what they made.
  TFolderConnectionInfo::DoDisconnectAll({plan[4], plan[5]});
  EXPECT_EQ(Read(":active:\\x.txt"), "<none>");
  EXPECT_EQ(Read(":active:\\rules.ini"), "default");
}

TEST_F(UserFoldersTest, GraphicsPacksOfTrimmedNamesCoverTheDataPictures) {
  WriteUser("pack/icon.png", "pack");
  // Blanks around the name and the empty entry after the "|" are dropped. The pack's files lie
  // directly in its folder and appear under gfx, so sounds and music are not touched.
  Start({"/activeGFX", " pack |"});
  EXPECT_EQ(Read(":active:\\gfx\\icon.png"), "pack");
  EXPECT_EQ(Read(":active:\\sfx\\click.wav"), "data sfx");
  EXPECT_EQ(Read(":active:\\music\\theme.ogg"), "data music");
}

// A locale that is not named or not installed gives ruru, and the name is kept in lower case. For
// enUS both an installed folder and one among the user's mods exist, and the user's goes first.
// The loc and defloc paths give the same texts in all these cases.
TEST_F(UserFoldersTest, TheLocaleFallsBackToRussianAndPrefersTheUsersCopy) {
  Write("locale/deDE/Messages.csv", "de texts");
  Write("locale/enUS/Messages.csv", "installed en texts");
  WriteUser("mods/enUS/Messages.csv", "user en texts");
  const struct {
    std::vector<std::string> Params;
    std::string Name;
    std::string Texts;
  } cases[] = {
      {{}, "ruru", "ru texts"},
      {{"/local"}, "ruru", "ru texts"},
      {{"/local", "frFR"}, "ruru", "ru texts"},
      {{"/local", "deDE"}, "dede", "de texts"},
      {{"/local", "enUS"}, "enus", "user en texts"},
  };
  for (const auto& c : cases) {
    const std::string params = c.Params.empty() ? "none" : c.Params.back();
    Start(c.Params);
    EXPECT_EQ(TFU::Localization().Name, c.Name) << params;
    EXPECT_EQ(Read(":active:\\loc\\messages.csv"), c.Texts) << params;
    EXPECT_EQ(Read(":active:\\defloc\\messages.csv"), c.Texts) << params;
    Close();
    TFU::Clear();
  }
}

TEST_F(UserFoldersTest, TheLocaleCoversPacksAndModsAlsoFromAnArchive) {
  WriteUser("pack/flag.png", "pack flag");
  Write("locale/plPL.zip", BuildRawZip({{"Messages.csv", "zip texts"}, {"gfx/flag.png", "zip flag"}, {"sfx/a.wav", "zip sound"}}));
  Start({"/activeGFX", "pack"});
  // The pack has a flag.png too, but the locale's pictures are mounted over it.
  EXPECT_EQ(Read(":active:\\gfx\\flag.png"), "ru flag");
  Close();
  TFU::Clear();

  const TFolderConnections plan = Start({"/activeGFX", "pack", "/local", "plPL"});
  EXPECT_EQ(TFU::Localization().Name, "plpl");
  EXPECT_EQ(Read(":active:\\loc\\messages.csv"), "zip texts");
  EXPECT_EQ(Read(":active:\\defloc\\messages.csv"), "zip texts");
  EXPECT_EQ(Read(":active:\\sfx\\a.wav"), "zip sound");
  // The archive's pictures are reached through the connection of "loc\gfx", newer than the pack's.
  EXPECT_EQ(Read(":active:\\gfx\\flag.png"), "zip flag");
  // The locale's folders come at the end of the plan, after packs and mods, and that is what lets
  // them cover both.
  EXPECT_EQ(plan.back().Root, ":active:\\sfx\\");
}

}  // namespace
