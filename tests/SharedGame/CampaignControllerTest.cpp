/*
 * Checks how choosing a campaign and scenario mounts folders and archives under ":active:", and
 * how that choice is repeated, replaced, cleared or refused. Tests lay out a data folder on disk,
 * call Choose() and then inspect the list of connected layers or read files back through the file
 * manager. The order of the layers matters, because a file in the scenario hides the map's file of
 * the same name. The controller keeps its choice between calls, so what a second Choose() does
 * depends on whether the first one succeeded and on the names it used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioSettings.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "SharedGame/CampaignController.h"
#include "SharedGame/ScenarioSources.h"
#include "tests/SharedGame/ScenarioFolderFixture.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// The exact message for a name that cannot be a file or folder name; the tests compare it in full,
// so it also shows which name was refused.
std::string Refused(const std::string& AName) {
  return Format("Имя \"%s\" не может быть именем файла или папки", AName);
}

class CampaignControllerTest : public ScenarioFolderTest {
protected:
  // Clears the choice while the controller and the base fixture's state still exist, then goes on
  // to the base. The null check matters because a test may end without a controller, for instance
  // after calling TearDown() and SetUp() itself.
  void TearDown() override {
    if (FController) FController->SetCampaign("", "");
    FController.reset();
    ScenarioFolderTest::TearDown();
  }
  // Chooses on the controller of ":active:" (made with the manager on first use).
  void Choose(const std::string& ACampaign = "test", const std::string& AScenario = "alpha") {
    // The manager has to exist before the controller, which mounts its layers into it.
    Manager();
    if (!FController) FController = std::make_unique<TCampaignController>(":active:");
    FController->SetCampaign(ACampaign, AScenario);
  }
  std::string ReadActive(const std::string& AVirtual) {
    auto stream = Manager().GetFileStream(AVirtual, {});
    return stream ? stream->ReadAll() : "<none>";
  }

  std::unique_ptr<TCampaignController> FController;
};

// The bundled samples chosen as a menu chooses them, then loaded from what was mounted.
TEST_F(CampaignControllerTest, BundledSamplesAreChosenAndLoadWithoutDataErrors) {
  for (const std::string scenario : {"vurnbasin", "ferrocove"}) {
    UseSample("jorv/" + scenario, true);
    Choose("jorv", scenario);
    // A reference to what the controller holds, so it is used only before the choice is cleared at
    // the end of the pass.
    const TScenarioSettingsInfo& constants = *FController->ScenarioSettings();
    EXPECT_NE(constants.Title().front(), '<') << scenario;
    TScenarioSettings options;
    options.Prepare(constants.NewGameDefaults());
    TScenarioInfo loaded;
    // The path goes through ":active:", so main.ini is found only while the scenario is mounted.
    TIniReader main(":active:\\main.ini");
    TFileManagerScenarioFiles files;
    loaded.Load(options, constants, main, files);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << scenario;
    EXPECT_GT(loaded.ZonesCount(), 0) << scenario;
    EXPECT_NE(loaded.GetZoneInfo(1)->Title().front(), '<') << scenario;
    // Two empty names undo the choice. The next sample then starts without layers, so it cannot
    // pass by reading files of the one before.
    FController->SetCampaign("", "");
    EXPECT_TRUE(FController->ConnectedList().empty());
    EXPECT_FALSE(Manager().FileExists(":active:\\main.ini"));
  }
}

TEST_F(CampaignControllerTest, LayersComeInTheirOrderAndTheScenarioWinsOverTheMap) {
  UseSample();
  Write(Map("settings.ini"), "[main]\nMapFormat=png\nDefaultLocale=enUS\n");
  // Both files end up as map\extra.txt: the map folder is mounted at ":active:\map", and the
  // scenario brings a map subfolder of its own.
  Write(Scenario("map/extra.txt"), "scenario");
  Write(Map("extra.txt"), "map");
  Choose();
  EXPECT_EQ(ReadActive(":active:\\map\\extra.txt"), "scenario");
  EXPECT_EQ(ReadActive(":active:\\settings.ini").empty(), false);
  const TFolderConnections& list = FController->ConnectedList();
  // Stops the test before the fixed indexes below could run past the end.
  ASSERT_GE(list.size(), 3U);
  EXPECT_EQ(list[0].OldFolder, "maps\\vurn");
  EXPECT_EQ(list[0].Root, ":active:\\map");
  EXPECT_EQ(list[1].OldFolder, "campanings\\test\\alpha");
  EXPECT_EQ(list.back().OldFolder, TFU::UserGameDirectory() + ":currentSave");
  EXPECT_EQ(FController->ScenarioSettings()->DefaultLocale(), "enus");
  // The scenario's own texts are read from its locale.
  EXPECT_NE(GetTextFromFile("ScenarioName").front(), '<');
}

TEST_F(CampaignControllerTest, ChoosingTheSameScenarioInAnotherSpellingConnectsTheSameFoldersAgain) {
  UseSample();
  Write("maps/vurn.zip", "");
  Choose();
  // A copy, because the second choice replaces the controller's list.
  const TFolderConnections first = FController->ConnectedList();
  ASSERT_GE(first.size(), 2U);
  // Names that differ only in case count as a new choice: the layers are connected again and the
  // new spelling is remembered. The folders are the same, so their names are compared without
  // regard to case.
  Choose("TEST", "Alpha");
  EXPECT_EQ(FController->LastCampaingName(), "TEST");
  EXPECT_NE(FController->ConnectedList()[1].AddOn, first[1].AddOn);  // a choice of its own
  ASSERT_EQ(FController->ConnectedList().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_TRUE(SameText(FController->ConnectedList()[i].OldFolder, first[i].OldFolder)) << i;
}

// Layers connected again would bring a new map archive; the texts are read again all the same.
TEST_F(CampaignControllerTest, ChoosingTheSameScenarioAgainKeepsItsLayersAndReloadsTheTexts) {
  UseSample();
  Write("maps/vurn.zip", "");
  Choose();
  ASSERT_GE(FController->ConnectedList().size(), 2U);
  const TAddOnRef archive = FController->ConnectedList()[1].AddOn;
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(GetTextFromFile("ScenarioName"), "The Vurn Basin");
  // The new file starts with a UTF-8 byte order mark, which must not become part of the key
  // ScenarioName. Until the next choice the old text stays, since texts are not read from disk at
  // each lookup.
  Write(Scenario("locale/enus/messages.csv"), "\xEF\xBB\xBFScenarioName;Renamed\n");
  EXPECT_EQ(GetTextFromFile("ScenarioName"), "The Vurn Basin");
  Choose();
  EXPECT_EQ(FController->ConnectedList()[1].AddOn, archive);
  EXPECT_EQ(GetTextFromFile("ScenarioName"), "Renamed");
}

// In campaign "test" the plan has two folders; the same scenario moved to "mods" has just its own.
TEST_F(CampaignControllerTest, ModsCampaignConnectsNoUserModFolder) {
  UseSample();
  Choose();
  EXPECT_EQ(FController->ConnectScenario(true).size(), 2U);
  // The rename needs the target's parent folder to exist.
  fs::create_directories(DataRoot() / "campanings" / "mods");
  fs::rename(DataRoot() / "campanings" / "test" / "alpha", DataRoot() / "campanings" / "mods" / "alpha");
  Choose("mods", "alpha");
  const TFolderConnections plan = FController->ConnectScenario(true);
  ASSERT_EQ(plan.size(), 1U);
  EXPECT_EQ(plan[0].OldFolder, "campanings\\mods\\alpha");
}

TEST_F(CampaignControllerTest, AMapFolderAndItsArchiveAreBothMounted) {
  UseSample();
  Write("maps/vurn.zip", "");  // an empty archive file is an archive without members
  Choose();
  const TFolderConnections& list = FController->ConnectedList();
  // The archive takes second place, where a map without one has the scenario folder, and shares
  // the root of the map folder.
  ASSERT_GE(list.size(), 2U);
  EXPECT_EQ(list[0].OldFolder, "maps\\vurn");
  EXPECT_NE(list[1].AddOn, nullptr);
  EXPECT_EQ(list[1].Root, ":active:\\map");
}

TEST_F(CampaignControllerTest, LocaleFallsBackToTheDefaultWhenNoFolderMatches) {
  UseSample();
  // Adds a second locale, so that picking enus is a real choice and not the single folder there
  // is.
  Write(Scenario("locale/dede/messages.csv"), "ScenarioName;Deutsch\n");
  Choose();
  // The user's locale is unset here, so the constants' "DefaultLocale" decides.
  const TFolderConnections plan = FController->FindLocale("", "enus", FController->ConnectScenario(true));
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan[0].OldFolder, "campanings\\test\\alpha\\locale\\enus");
  EXPECT_EQ(plan[0].Root, ":active:\\loc\\");
}

// The user's locale, else a folder of the same language, else the scenario's default.
TEST_F(CampaignControllerTest, TheLocaleOfTheUsersLanguageIsChosenBeforeTheDefault) {
  UseSample();
  // engb and frfr are created only in the common locale folder. The scenario itself has to answer
  // enGB with enus, the same language, and frFR with the default it is given; deDE finds its own
  // folder.
  Write("locale/engb/messages.csv", "");
  Write("locale/frfr/messages.csv", "");
  Write("locale/dede/messages.csv", "");
  Write(Scenario("locale/dede/messages.csv"), "ScenarioName;Deutsch\n");
  // Keeps the user's files inside the test folder. XDG_CONFIG_HOME is unset because it would
  // otherwise take the place of the home folder.
  const TScopedEnv home("HOME", (FDir.Path() / "home").string());
  const TScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  struct TCase {
    const char* UserLocale;
    const char* Chosen;
  };
  for (const TCase& c : {TCase{"enGB", "enus"}, TCase{"deDE", "dede"}, TCase{"frFR", "default"}}) {
    // The parameters are set before the user files are initialised, so that the locale is known by
    // the time the scenario is chosen.
    SetCommandLineParams({"/local", c.UserLocale});
    Manager();
    TFU::InitUserFiles();
    TFU::PrepareCustomFolder(":active:");
    Choose();
    const TFolderConnections plan = FController->FindLocale("", "default", FController->ConnectScenario(true));
    ASSERT_FALSE(plan.empty()) << c.UserLocale;
    EXPECT_EQ(plan[0].OldFolder, std::string("campanings\\test\\alpha\\locale\\") + c.Chosen) << c.UserLocale;
    // Drops the controller and the user state so that the next pass starts with its own locale.
    // SetUp() then balances the TearDown() that the framework runs after the test.
    TearDown();
    TFU::Clear();
    SetUp();
  }
  // The parameters outlive the test, so later tests would otherwise run with frFR.
  SetCommandLineParams({});
}

// A failed choice leaves nothing mounted, so choosing again works.
TEST_F(CampaignControllerTest, AFailedChoiceUndoesItsLayersAndForgetsTheNames) {
  UseSample();
  Remove(Scenario("settings.ini"));
  EXPECT_THROW(Choose(), EFileNotFoundException);
  EXPECT_TRUE(FController->ConnectedList().empty());
  EXPECT_EQ(FController->LastCampaingName(), "");
  EXPECT_EQ(FController->ScenarioSettings(), nullptr);
  EXPECT_FALSE(Manager().FileExists(":active:\\main.ini"));
  // The same names are chosen again after this. Had the failed choice kept them, the second
  // Choose() would look like a repeat and keep its empty list of layers.
  fs::copy_file(SourceDir() / "data/campanings/jorv/vurnbasin/settings.ini", DataRoot() / Scenario("settings.ini"));
  Choose();
  EXPECT_NE(FController->ScenarioSettings(), nullptr);
  EXPECT_TRUE(Manager().FileExists(":active:\\main.ini"));
}

// Names from menus, save headers and hosts must stay one folder name.
TEST_F(CampaignControllerTest, HostileNamesAreRefusedBeforeAnyPathIsBuilt) {
  UseSample();
  Write("header.ini", "[Scenario]\nPlayersCount=0\nCampaningName=test\nScenarioName=..\\..\\home\n");
  struct TCase {
    std::string Campaign, Scenario, Refused;
  };
  // Covers parent folders, both kinds of separator, a drive colon and an empty scenario beside a
  // campaign. Two empty names are different: they clear the choice.
  for (const TCase& c : {TCase{"..", "alpha", ".."}, TCase{"test", "../../etc", "../../etc"},
                         TCase{"test", "a\\b", "a\\b"}, TCase{"test", "", ""}, TCase{"c:", "alpha", "c:"},
                         TCase{"", "..", ".."}}) {
    EXPECT_RAISES_MSG(Choose(c.Campaign, c.Scenario), EGameDataException, Refused(c.Refused));
    EXPECT_TRUE(FController->ConnectedList().empty());
  }
  // The same for the names a save header carries.
  TGameSaveData save;
  save.Load(std::string("header.ini"));
  // Takes out any errors from loading this short header, as only the refusal is of interest here.
  TakeErrors();
  EXPECT_RAISES_MSG(Choose(save.CampaningName, save.ScenarioName), EGameDataException, Refused("..\\..\\home"));
  // A refused name leaves the scenario chosen before.
  Choose();
  // The refusal comes before the old layers are touched, unlike a choice that fails while loading,
  // which leaves none.
  const std::size_t layers = FController->ConnectedList().size();
  EXPECT_THROW(Choose("test", ".."), EGameDataException);
  EXPECT_EQ(FController->ConnectedList().size(), layers);
  EXPECT_EQ(FController->LastScenarioName(), "alpha");
  // And for the map a scenario names.
  FController->SetCampaign("", "");
  SetKey(Scenario("settings.ini"), "Main", "Map", "..\\..\\outside");
  EXPECT_RAISES_MSG(Choose(), EGameDataException, Refused("..\\..\\outside"));
  EXPECT_TRUE(FController->ConnectedList().empty());
}

// The default locale of the scenario and of its map names a folder too: a value that would
// climb out mounts nothing, wherever the player's own locale would have led.
TEST_F(CampaignControllerTest, HostileDefaultLocalesAreRefusedBeforeAnyLayerIsMounted) {
  UseSample();
  Write("outside/messages.csv", "ScenarioName;Outside\n");
  // The two passes put the bad value first in the scenario's settings and then in the map's.
  for (const bool ofMap : {false, true}) {
    SCOPED_TRACE(ofMap ? "map" : "scenario");
    const std::string file = ofMap ? Map("settings.ini") : Scenario("settings.ini");
    const std::string hostile = ofMap ? "..\\..\\..\\outside" : "..\\..\\outside";
    SetKey(file, "Main", "DefaultLocale", hostile);
    EXPECT_RAISES_MSG(Choose(), EGameDataException, Refused(FoldCase(hostile)));
    EXPECT_TRUE(FController->ConnectedList().empty());
    EXPECT_FALSE(Manager().FileExists(":active:\\loc\\messages.csv"));
    // Restores a usable value, so the second pass tests the map's key alone and the final choice
    // can succeed.
    SetKey(file, "Main", "DefaultLocale", "enus");
  }
  Choose();
  // Shows that a good locale does put a file at this path, which gives the EXPECT_FALSE in the
  // loop its meaning.
  EXPECT_TRUE(Manager().FileExists(":active:\\loc\\messages.csv"));
}

TEST_F(CampaignControllerTest, SaveScenarioWritesTheChosenNames) {
  UseSample();
  Choose();
  Write("out.ini", "");
  TIniWriter ini("out.ini");
  // SaveScenario writes into the block that is open, so the caller opens and closes it.
  ini.BeginBlock("Scenario");
  FController->SaveScenario(ini);
  ini.EndBlock();
  EXPECT_EQ(ini.ReadStr("Scenario", "CampaningName"), "test");
  EXPECT_EQ(ini.ReadStr("Scenario", "ScenarioName"), "alpha");
}

}  // namespace
