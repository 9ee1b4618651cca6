// The saves list: the name typed to save under, the saves of each kind of game, the preview,
// saving over a save, deleting, and loading a save into a fresh game; hostile and damaged saves
// are refused by the preview and the load with the list left usable and nothing on disk
// changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Saves/PasswordWindow.h"
#include "UnitsForm/Saves/SavesList.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "services/OSUtils.h"
#include "tests/UnitsForm/Saves/SavesFixture.h"
#include "tests/support/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;

std::string SavesText(const char* AKey) { return GetTextFromFile(std::string("[Window_SaveList].") + AKey); }

// The saves that cannot be previewed or loaded, and what the list says of each.
struct THostileSave {
  const char* Name;
  std::string Bytes;
  const char* Message;  // the key said when it is loaded
};

std::vector<THostileSave> HostileSaves() {
  const std::string whole = TSaveFiles::Zip(TSaveFiles::Header());
  // Repetitive text packs tightly: a small archive of a member that unpacks past a save's 16 MiB.
  std::string huge = "[Scenario]\r\n";
  while (huge.size() <= (std::size_t{17} << 20)) huge += "Filler=0000000000000000000000000000000000000000\r\n";
  return {
      {"truncated", whole.substr(0, whole.size() / 2), "Message4"},
      {"bomb", BuildRawZip({TRawZipMember("main.ini", huge, true)}), "Message4"},
      // The directory says 200 bytes; the member inflates to far more.
      {"liar", BuildRawZip({TRawZipMember("main.ini", huge, true).WithSize(200)}), "Message4"},
      {"counted",
       TSaveFiles::Zip(TSaveFiles::Header(GetCurrentExeVersionString(), "PlayersCount=5\r\nPlayerGroup-1=0\r\n", 3)),
       "Message4"},
      {"notzip", "this is no archive", "Message4"},
      {"empty", "", "Message4"},
      {"otherscenario", TSaveFiles::Zip(TSaveFiles::Header(GetCurrentExeVersionString(), "PlayersCount=1\r\nPlayerGroup-1=0\r\n", 3, "nosuchplace")),
       "Message4"},
      {"older", TSaveFiles::Zip(TSaveFiles::Header("0.0.9.9", "PlayersCount=1\r\nPlayerGroup-1=0\r\n", 3)), "Message2"},
  };
}

std::vector<std::pair<std::string, std::string>> HostileFiles() {
  std::vector<std::pair<std::string, std::string>> files = {{"good.qors", TSaveFiles::Zip(TSaveFiles::Header())}};
  for (const THostileSave& save : HostileSaves()) files.emplace_back(std::string(save.Name) + ".qors", save.Bytes);
  return files;
}

class SavesListTest : public TSavesTest {
protected:
  SavesListTest() : TSavesTest({{"alpha.qors", TSaveFiles::Zip(TSaveFiles::Header())},
                                {"beta.qors", TSaveFiles::Zip(TSaveFiles::Header(3))},
                                {"net.qorms", TSaveFiles::Coded(TSaveFiles::Zip(TSaveFiles::Header()), "key")},
                                {"notes.txt", "not a save"}}) {}
};

TEST_F(SavesListTest, TheNameTakesOnlyLatinLettersAndDigits) {
  OpenSavesList(true);
  TCGEdit& name = *Window_SavesList->E_SaveName;
  const struct {
    const char* Typed;
    const char* Kept;
  } cases[] = {{"my save!", "mysave"}, {"T1", "T1"}, {"день 2", "2"}, {"a_b-c.d/e\\f", "abcdef"}, {"Zz09", "Zz09"}};
  for (const auto& c : cases) {
    name.SetText("");
    PostClick(name);
    FPlatform.Type(Window(), c.Typed);
    Pump();
    EXPECT_EQ(name.Text(), c.Kept) << c.Typed;
  }
  PostKey(VK_BACK);
  Pump();
  EXPECT_EQ(name.Text(), "Zz0") << "backspace still deletes";
}

TEST_F(SavesListTest, APastedNameIsFilteredAsATypedOneAndTheSaveStaysInTheFolder) {
  BeginGame();
  OpenSavesList(true);
  TCGEdit& name = *Window_SavesList->E_SaveName;
  const struct {
    const char* Pasted;
    const char* Kept;
  } cases[] = {{"sub\\inner", "subinner"}, {"/tmp/x:y", "tmpxy"}, {"день 2!", "2"}, {"..\\..\\escaped", "escaped"}};
  for (const auto& c : cases) {
    name.SetText("");
    PostClick(name);
    FPlatform.Clipboard = c.Pasted;
    FPlatform.KeyDown(Window(), 'V', {ssCtrl});
    FPlatform.KeyUp(Window(), 'V', {ssCtrl});
    Pump();
    EXPECT_EQ(name.Text(), c.Kept) << c.Pasted;
  }
  // The last one saved.
  EXPECT_EQ(ClickSave(), std::vector<std::string>{Trim(SavesText("Message1"))});
  EXPECT_TRUE(fs::exists(SavesFolder() / "escaped.qors"));
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(FRoot.Path()))
    if (entry.path().extension() == ".qors") written.push_back(entry.path());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<fs::path>{SavesFolder() / "alpha.qors", SavesFolder() / "beta.qors",
                                            SavesFolder() / "escaped.qors"}))
      << "nothing written beside the folder";
}

TEST_F(SavesListTest, ANameIsRefusedWithTheReasonThatFitsIt) {
  BeginGame();
  OpenSavesList(true);
  TCGEdit& name = *Window_SavesList->E_SaveName;
  const std::string longest(kMaxPathComponentLength, 'a');
  const std::string tooLong = std::string(kMaxPathComponentLength + 1, 'b');
  const std::string tooLongText = Trim(FormatDataText(SavesText("LongName"), static_cast<std::int32_t>(kMaxPathComponentLength)));
  std::string cyrillic;
  for (std::size_t i = 0; i < kMaxPathComponentLength; ++i) cyrillic += "д";
  const struct {
    std::string Name;
    bool Typed;  // as the player types it; otherwise put there as a save made elsewhere would be
    std::string Said;
    bool Saved;
  } cases[] = {
      {"Zz09", true, Trim(SavesText("Message1")), true},
      {longest, true, Trim(SavesText("Message1")), true},
      {tooLong, true, tooLongText, false},
      {"день", false, Trim(SavesText("BadName")), false},
      {cyrillic, false, Trim(SavesText("BadName")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.substr(0, 12) + " (" + std::to_string(c.Name.size()) + " bytes)");
    Advance(1000);  // each click a click of its own, not half of a double click
    name.SetText("");
    if (c.Typed) {
      PostClick(name);
      FPlatform.Type(Window(), c.Name);
      Pump();
    } else {
      name.SetText(c.Name);
    }
    ASSERT_EQ(name.Text(), c.Name);
    EXPECT_EQ(ClickSave(), std::vector<std::string>{c.Said});
    std::error_code error;  // a name too long for the disk is no file either
    EXPECT_EQ(fs::exists(SavesFolder() / (LowerCase(c.Name) + ".qors"), error), c.Saved);
    // A saved name makes room for the next; a refused one stays as typed, to be mended.
    EXPECT_EQ(name.Text(), c.Saved ? "" : c.Name);
    if (c.Typed && !c.Saved) {
      PostKey(VK_BACK);
      Pump();
      EXPECT_EQ(name.Text(), c.Name.substr(0, c.Name.size() - 1)) << "the keys go on at the end of the name";
    }
  }
}

TEST_F(SavesListTest, TheSavePathRefusesANameThatIsNoPlainFileName) {
  OpenCampaigns();
  OpenSavesList(false);
  for (const char* name : {"..\\..\\escaped", "..", ".", "sub\\inner", "sub/inner", "/escaped", ":userData", "a\tb"})
    EXPECT_THROW(Window_SavesList->GetSaveFileName(name), ESaveNameError) << name;
  // Names of saves made elsewhere stay usable.
  EXPECT_EQ(Window_SavesList->GetSaveFileName("my save (2)"), "\\:userData\\saves\\my save (2).qors");
  EXPECT_EQ(Window_SavesList->GetSaveFileName("Zz09"), "\\:userData\\saves\\Zz09.qors");
}

// Saves whose file names came from elsewhere: one with a blank, kept usable, and one whose name
// holds separators, which must not lead to the file "escaped.qors" of the user folder.
class ForeignNamesTest : public TSavesTest {
protected:
  ForeignNamesTest()
      : TSavesTest({{"my save.qors", TSaveFiles::Zip(TSaveFiles::Header())},
                    {"..\\escaped.qors", TSaveFiles::Zip(TSaveFiles::Header())}},
                   "[Stats]\r\nTutorialPassed=True\r\n",
                   [](const fs::path& AUser) { WriteFile(AUser / "escaped.qors", "victim"); }) {}
};

TEST_F(ForeignNamesTest, ASaveNamedElsewhereStaysUsableAndATypedNameKeepsToTheLetters) {
  BeginGame();
  OpenSavesList(true);
  EXPECT_EQ(Entries(), std::vector<std::string>{"my save"}) << "a name holding a separator is no save of the folder";
  const std::string overwrite = Trim(GetTextFromFile("[Window_Dlg].Text5"));
  Select("my save");
  EXPECT_EQ(Answering(true, [] { Window_SavesList->List_SavesDblClick(nullptr); }),
            (std::vector<std::string>{overwrite, Trim(SavesText("Message1"))}));
  EXPECT_NE(TSaveFiles::MainIni(SavesFolder() / "my save.qors").find("ScenarioName=ferrocove"), std::string::npos);

  // The listed name with a letter typed after it names no listed save and is not all letters.
  Select("my save");
  TCGEdit& name = *Window_SavesList->E_SaveName;
  PostClick(name);
  PostKey(VK_END);
  FPlatform.Type(Window(), "2");
  Pump();
  ASSERT_EQ(name.Text(), "my save2");
  EXPECT_EQ(ClickSave(), std::vector<std::string>{Trim(SavesText("BadName"))});
  EXPECT_FALSE(fs::exists(SavesFolder() / "my save2.qors"));
  EXPECT_EQ(fMain->cgsMainScene->KeyControl(), &name) << "the name has the keyboard again once the refusal is closed";

  // The player turns to the list: a click on the save's line gives it the keyboard, where Delete
  // deletes the save.
  TCGListBox& list = *Window_SavesList->List_Saves;
  const TRect box = list.GetClientRectWithOffset();
  const TPoint line{box.Left + 40, box.Top + list.Padding().Top() + 6};  // within the first line
  Advance(1000);
  FPlatform.MouseMove(Window(), line);
  FPlatform.MouseDown(Window(), line);
  FPlatform.MouseUp(Window(), line);
  Pump();
  ASSERT_EQ(Window_SavesList->List_Saves->ItemIndex(), 0);
  ASSERT_EQ(fMain->cgsMainScene->KeyControl(), &list);
  EXPECT_EQ(Answering(true,
                      [this] {
                        PostKey(VK_DELETE);
                        Pump();
                      }),
            std::vector<std::string>{Trim(SavesText("Message5"))});
  EXPECT_FALSE(fs::exists(SavesFolder() / "my save.qors"));
  EXPECT_TRUE(fs::exists(SavesFolder() / "..\\escaped.qors"));
  EXPECT_EQ(FRoot.ReadFile(fs::relative(fs::path(UserFolder()) / "escaped.qors", FRoot.Path()).string()), "victim");
}

TEST_F(SavesListTest, EachKindOfGameListsItsOwnSaves) {
  OpenCampaigns();
  OpenSavesList(false);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(Window_SavesList->cgpDescription->Visible());
  EXPECT_FALSE(Window_SavesList->BTN_Save->Visible());
  EXPECT_FALSE(Window_SavesList->E_SaveName->Visible());
  EXPECT_FALSE(Window_SavesList->BTN_Delete->Visible()) << "nothing is selected";
  EXPECT_EQ(Window_SavesList->L_Form->Caption(), SavesText("Title"));
  EXPECT_NE(Window_SavesList->Background(), nullptr);
  Select("beta");
  EXPECT_TRUE(Window_SavesList->BTN_Delete->Visible());
  EXPECT_EQ(Window_SavesList->GetSaveFileName(""), "\\:userData\\saves\\beta.qors");
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));

  TGameEngine::SetLobby(TLobbyPtr(new TNetworkLikeLobby(2)));
  OpenSavesList(true);
  EXPECT_EQ(Entries(), std::vector<std::string>{"net"});
  EXPECT_FALSE(Window_SavesList->cgpDescription->Visible()) << "network saves get no preview";
  EXPECT_TRUE(Window_SavesList->BTN_Save->Visible());
  EXPECT_TRUE(Window_SavesList->E_SaveName->Visible());
  Select("net");
  EXPECT_EQ(Window_SavesList->E_SaveName->Text(), "net") << "save mode takes the name";
  EXPECT_EQ(Window_SavesList->L_Desc->Caption(), "");
  EXPECT_EQ(Window_SavesList->GetSaveFileName("other"), "\\:userData\\saves\\other.qorms");
}

TEST_F(SavesListTest, TheCampaignsOpenTheListToLoadOverThemselves) {
  OpenCampaigns();
  ASSERT_TRUE(Form_Campanings->BTN_LoadSave->Enabled());
  PostClick(*Form_Campanings->BTN_LoadSave);
  AfterNextPass([] {
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_SavesList));
    EXPECT_FALSE(Window_SavesList->IsSaveAction);
    EXPECT_TRUE(Form_Campanings->Visible()) << "shown over the campaigns without hiding them";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"alpha", "beta"}));
    Window_SavesList->BTN_BackClick(nullptr);
  });
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
}

// A save copied into the folder while the program runs, or taken away, shows at the next opening.
TEST_F(SavesListTest, TheListReadsTheFolderAsItIsWhenItOpens) {
  OpenCampaigns();
  const struct {
    std::function<void()> Meanwhile;  // done behind the program's back before the opening
    std::vector<std::string> Listed;
  } openings[] = {
      {[] {}, {"alpha", "beta"}},
      {[this] { WriteFile(SavesFolder() / "gamma.qors", TSaveFiles::Zip(TSaveFiles::Header(5))); }, {"alpha", "beta", "gamma"}},
      {[this] { fs::remove(SavesFolder() / "alpha.qors"); }, {"beta", "gamma"}},
  };
  for (const auto& opening : openings) {
    opening.Meanwhile();
    Advance(1000);  // a click, not the second half of a double click
    PostClick(*Form_Campanings->BTN_LoadSave);
    std::vector<std::string> listed;
    AfterNextPass([&] {
      listed = Entries();
      Window_SavesList->BTN_BackClick(nullptr);
    });
    Pump();
    EXPECT_EQ(listed, opening.Listed);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  }
  // The copied save is a save like the others: its preview reads it.
  OpenSavesList(false);
  Select("beta");
  const std::string scenario = Window_SavesList->L_Text1->Caption();
  Select("gamma");
  EXPECT_FALSE(scenario.empty());
  EXPECT_EQ(Window_SavesList->L_Text1->Caption(), scenario);
}

// The list and the name hear Esc themselves; the window under the list must not hear it too.
TEST_F(SavesListTest, EscInTheListOrTheNameClosesTheSavesListAlone) {
  OpenCampaigns();
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "the name" : "the list");
    OpenSavesList(save);
    Pump();
    if (save)
      PostClick(*Window_SavesList->E_SaveName);
    else
      PostClick(*Window_SavesList->List_Saves);
    Pump();
    ASSERT_NE(fMain->cgsMainScene->KeyControl(), nullptr);
    PostKey(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(fMain->DialogOpened(Window_SavesList));
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  }
}

TEST_F(SavesListTest, ThePreviewNamesTheScenarioAndDescribesTheSave) {
  OpenCampaigns();
  OpenSavesList(false);
  Select("alpha");
  const std::string scenario = Window_SavesList->L_Text1->Caption();
  EXPECT_FALSE(scenario.empty());
  EXPECT_EQ(scenario.find('<'), std::string::npos) << scenario;
  const std::string start = FormatDataText(SavesText("SaveMainDesc"), "14.12.2024 06:30:00",
                                           GetTextFromFile("[Common_Strings].DifLevel3"), 7);
  const std::string description = Window_SavesList->L_Desc->Caption();
  EXPECT_TRUE(description.starts_with(start)) << description;
  EXPECT_GT(description.size(), start.size()) << "the player's group follows";
  EXPECT_EQ(description.find('<'), std::string::npos) << "every text was found: " << description;
  // Nothing of the save's scenario stays mounted.
  EXPECT_FALSE(FM->FileExists(":current\\settings.ini"));
  EXPECT_FALSE(FM->FileExists(std::string(TWindow_SavesList::kTestFolder) + "\\main.ini"));
  Select("beta");
  EXPECT_NE(Window_SavesList->L_Desc->Caption(), description) << "another day";
}

class HostileSavesTest : public TSavesTest {
protected:
  HostileSavesTest() : TSavesTest(HostileFiles()) {}
};

TEST_F(HostileSavesTest, ThePreviewRefusesEachWithItsMessageAndTheListStaysUsable) {
  OpenCampaigns();
  const auto before = SavesOnDisk();
  OpenSavesList(false);
  for (const THostileSave& save : HostileSaves()) {
    SCOPED_TRACE(save.Name);
    Select(save.Name);
    const std::string expected = save.Message == std::string("Message2")
                                     ? FormatDataText(SavesText("VersionNonSupport"), "0.0.9.9")
                                     : SavesText("Message4");
    EXPECT_EQ(Window_SavesList->L_Desc->Caption(), expected);
    EXPECT_TRUE(Window_SavesList->BTN_Delete->Visible());
    // The next save previews as ever.
    Select("good");
    EXPECT_FALSE(Window_SavesList->L_Text1->Caption().empty());
  }
  Pump();
  EXPECT_FALSE(fMain->ErrorVisible()) << "a damaged save is no error of the program";
  EXPECT_EQ(SavesOnDisk(), before);
}

TEST_F(HostileSavesTest, LoadingRefusesEachWithItsMessageAndChangesNothing) {
  OpenCampaigns();
  StopGamesAsTheWorldDoes();
  TLobbyBase* lobby = TGameEngine::Lobby();
  auto closed = std::make_shared<bool>(false);
  lobby->SetOnClosingLobby([closed](TLobbyBase*) { *closed = true; });
  const auto before = SavesOnDisk();
  OpenSavesList(false);
  for (const THostileSave& save : HostileSaves()) {
    SCOPED_TRACE(save.Name);
    Select(save.Name);
    EXPECT_EQ(Answering(true, [] { Window_SavesList->List_SavesDblClick(nullptr); }),
              std::vector<std::string>{Trim(SavesText(save.Message))});
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_SavesList));
    EXPECT_FALSE(*closed) << "the game in set-up goes on";
    EXPECT_FALSE(lobby->IsGameStarted());
  }
  EXPECT_EQ(SavesOnDisk(), before);
  // A save that went away after the list was made.
  Select("good");
  FM->DeleteFile(Window_SavesList->GetSaveFileName(""));
  EXPECT_EQ(Answering(true, [] { Window_SavesList->List_SavesDblClick(nullptr); }),
            std::vector<std::string>{Trim(SavesText("Message3"))});
  EXPECT_FALSE(*closed);
  lobby->SetOnClosingLobby(nullptr);
  Pump();
  EXPECT_FALSE(fMain->ErrorVisible());
}

TEST_F(SavesListTest, SavingAsksBeforeWritingOverASaveAndARefusalKeepsIt) {
  BeginGame();
  OpenSavesList(true);
  Window_SavesList->E_SaveName->SetText("t1");
  EXPECT_EQ(Answering(true, [] { Window_SavesList->BTN_SaveClick(nullptr); }),
            std::vector<std::string>{Trim(SavesText("Message1"))});
  const fs::path t1 = SavesFolder() / "t1.qors";
  ASSERT_TRUE(fs::exists(t1));
  EXPECT_NE(TSaveFiles::MainIni(t1).find("ScenarioName=ferrocove"), std::string::npos);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"alpha", "beta", "t1"})) << "the list is read again";
  EXPECT_EQ(Window_SavesList->E_SaveName->Text(), "");

  const std::string overwrite = Trim(GetTextFromFile("[Window_Dlg].Text5"));
  WriteFile(t1, TSaveFiles::Zip(TSaveFiles::Header(9)));
  Window_SavesList->E_SaveName->SetText("t1");
  EXPECT_EQ(Answering(false, [] { Window_SavesList->BTN_SaveClick(nullptr); }), std::vector<std::string>{overwrite});
  EXPECT_EQ(TSaveFiles::MainIni(t1), TSaveFiles::Header(9)) << "refused: the old save stays";
  EXPECT_EQ(Entries(), (std::vector<std::string>{"alpha", "beta", "t1"}));
  EXPECT_EQ(Window_SavesList->E_SaveName->Text(), "t1") << "the name stays for another try";

  // A double click on a save in save mode saves under its name, asking too.
  Select("t1");
  EXPECT_EQ(Answering(true, [] { Window_SavesList->List_SavesDblClick(nullptr); }),
            (std::vector<std::string>{overwrite, Trim(SavesText("Message1"))}));
  EXPECT_NE(TSaveFiles::MainIni(t1).find("ScenarioName=ferrocove"), std::string::npos);
}

TEST_F(SavesListTest, DeleteAsksAndRemovesOnlyTheSelectedSave) {
  OpenCampaigns();
  OpenSavesList(false);
  const auto before = SavesOnDisk();
  EXPECT_EQ(Answering(true, [this] {
              PostKey(VK_DELETE);
              Pump();
            }),
            std::vector<std::string>{}) << "nothing selected, nothing asked";
  Select("beta");
  EXPECT_EQ(Answering(false, [this] {
              PostKey(VK_DELETE);
              Pump();
            }),
            std::vector<std::string>{Trim(SavesText("Message5"))});
  EXPECT_EQ(SavesOnDisk(), before);
  EXPECT_EQ(Answering(true, [] { Window_SavesList->BTN_DeleteClick(nullptr); }),
            std::vector<std::string>{Trim(SavesText("Message5"))});
  EXPECT_FALSE(fs::exists(SavesFolder() / "beta.qors"));
  EXPECT_TRUE(fs::exists(SavesFolder() / "alpha.qors"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"alpha"});
  EXPECT_FALSE(Window_SavesList->BTN_Delete->Visible());
}

TEST_F(SavesListTest, ALoadedSaveBeginsAFreshOneSlotGameThatSavesAsItWas) {
  StopGamesAsTheWorldDoes();
  BeginGame();
  OpenSavesList(true);
  Window_SavesList->E_SaveName->SetText("t1");
  Answering(true, [] { Window_SavesList->BTN_SaveClick(nullptr); });
  const std::string saved = TSaveFiles::MainIni(SavesFolder() / "t1.qors");
  std::int32_t day = 0;
  {
    TRunningLobbyReadLock lock;
    day = TGameEngine::RunningGame().CurrentStep();
  }
  TGameEngine::StopGame(nullptr);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MainMenu) && !TGameEngine::GameClosing(); }));

  // From the campaigns, where single play made a lobby that has no game yet.
  OpenCampaigns();
  TLobbyBase* setUp = TGameEngine::Lobby();
  ASSERT_NE(setUp, nullptr);
  auto closed = std::make_shared<bool>(false);
  setUp->SetOnClosingLobby([closed](TLobbyBase*) { *closed = true; });
  OpenSavesList(false);
  Select("t1");
  Window_SavesList->List_SavesDblClick(nullptr);
  ASSERT_TRUE(WaitForLoadedGame());
  EXPECT_TRUE(*closed) << "the lobby of single play went: a fresh one loads the game";
  TLobbyBase* loaded = TGameEngine::Lobby();
  EXPECT_TRUE(loaded->IsLocalGame());
  EXPECT_EQ(loaded->MaxPlayersCount(), 1);
  EXPECT_FALSE(loaded->IsNewGame());
  EXPECT_EQ(loaded->PlayerFraction(0), 0);
  {
    TRunningLobbyReadLock lock;
    EXPECT_EQ(TGameEngine::RunningGame().CurrentStep(), day);
  }
  loaded->DoSave("\\:userData\\saves\\t2.qors");
  EXPECT_EQ(TSaveFiles::Without(TSaveFiles::MainIni(SavesFolder() / "t2.qors"), "SaveDate"),
            TSaveFiles::Without(saved, "SaveDate"));
}

// The simulator's exit code; a base of its own so that it stands before the user folder is made.
struct TSimulatorRun {
  std::optional<int> FSimulated;
};

// tessvar-sim of this build plays a game of the small sample to the end of its second day and
// saves it there, in the user folder, before the program starts.
class SimulatedSaveTest : protected TSimulatorRun, public TSavesTest {
protected:
  SimulatedSaveTest()
      : TSavesTest({}, "[Stats]\r\nTutorialPassed=True\r\n", [this](const fs::path& AUser) {
          FSimulated = StartProgram(TV_SIM_PATH, {"--data", (SourceDir() / "data").string(), "--campaign", "jorv", "--scenario",
                                                 "ferrocove", "--days", "2", "--save-at", "2", "--seed", "20251214",
                                                 "--user-dir", AUser.string()},
                                    600000);
        }) {}
};

TEST_F(SimulatedSaveTest, TheSimulatorsSaveOfADayAndTheScreensSaveOfItHoldTheSameMainIni) {
  ASSERT_EQ(FSimulated, std::optional<int>(0));
  const fs::path simulated = SavesFolder() / "ferrocove-day2.qors";
  ASSERT_TRUE(fs::exists(simulated));
  StopGamesAsTheWorldDoes();
  OpenSavesList(false);
  Select("ferrocove-day2");
  EXPECT_FALSE(Window_SavesList->L_Text1->Caption().empty()) << "it previews";
  Window_SavesList->List_SavesDblClick(nullptr);
  ASSERT_TRUE(WaitForLoadedGame());
  OpenSavesList(true);
  Window_SavesList->E_SaveName->SetText("screens");
  EXPECT_EQ(Answering(true, [] { Window_SavesList->BTN_SaveClick(nullptr); }),
            std::vector<std::string>{Trim(SavesText("Message1"))});
  const std::string screens = TSaveFiles::MainIni(SavesFolder() / "screens.qors");
  EXPECT_NE(screens.find("Step=2\r\n"), std::string::npos);
  EXPECT_EQ(TSaveFiles::Without(screens, "SaveDate"), TSaveFiles::Without(TSaveFiles::MainIni(simulated), "SaveDate"));
}

// ---- network saves and their password ----

constexpr const char* kSaveKey = "0123456789abcdef";  // what the host's lobby kept of its password

class NetworkSavesTest : public TSavesTest {
protected:
  NetworkSavesTest()
      : TSavesTest({{"coded.qorms", TSaveFiles::Coded(TSaveFiles::Zip(TSaveFiles::Header(4)), kSaveKey)},
                    {"damaged.qorms", TSaveFiles::Coded(TSaveFiles::Zip(TSaveFiles::Header(4)).substr(0, 60), kSaveKey)}}) {}

  // The host's lobby of a network game being set up, with its save password AKey.
  static TLobbyBase& HostLobby(const std::string& AKey) {
    auto* lobby = new TNetworkLikeLobby(2);
    lobby->SetSecretKey(AKey);
    TGameEngine::SetLobby(TLobbyPtr(lobby));
    return *lobby;
  }
  // Loads the selected save while the password window gets the answers one by one; what it
  // showed in its edit each time, and the messages on the way.
  struct TPasswordRun {
    std::vector<std::string> Shown;
    std::vector<std::string> Messages;
  };
  TPasswordRun LoadAnswering(std::vector<std::string> AAnswers) {
    TPasswordRun run;
    std::size_t next = 0;
    WhileRunning(
        [&] {
          if (fMain->CurrentDialogIs(Window_Msg)) {
            run.Messages.push_back(Window_Msg->L_Text->Caption());
            Window_Msg->BTN_NextClick(nullptr);
            return;
          }
          if (!fMain->CurrentDialogIs(Window_Password)) return;
          TCGEdit& edit = *Window_Password->E_Password;
          // What the edit draws.
          run.Shown.push_back(edit.EnsureTextReady() ? edit.TextObject()->Text() : "<no text drawn>");
          if (next >= AAnswers.size()) {
            Window_Password->BTN_CancelClick(nullptr);
            return;
          }
          edit.SetText(AAnswers[next++]);
          Window_Password->BTN_NextClick(nullptr);
        },
        [] { Window_SavesList->List_SavesDblClick(nullptr); });
    return run;
  }
  // Nothing the player typed as a password stands in the settings file or the log.
  void ExpectNoPasswordOnDisk(const std::vector<std::string>& ATyped) {
    SaveGameSettingsFile();
    for (const char* file : {"settings.ini", "OpenGL.log"}) {
      const fs::path path = fs::path(UserFolder()) / file;
      if (!fs::exists(path)) continue;
      const std::string text = FRoot.ReadFile(fs::relative(path, FRoot.Path()).string());
      for (const std::string& typed : ATyped) EXPECT_EQ(text.find(typed), std::string::npos) << typed << " in " << file;
    }
  }
};

TEST_F(NetworkSavesTest, ThePasswordWindowAsksUntilAPasswordOpensTheSaveCutAsTheLobbyCutsIt) {
  HostLobby("stale");
  OpenSavesList(false);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"coded", "damaged"}));
  Select("coded");
  const std::string longer = std::string(kSaveKey) + "XYZ";  // accepted when saving: the lobby kept 16 bytes
  const TPasswordRun run = LoadAnswering({"wrong", "", longer});
  const std::string bullet = "\xE2\x80\xA2";
  std::string bullets;
  for (int i = 0; i < 5; ++i) bullets += bullet;
  EXPECT_EQ(run.Shown.size(), 3u) << "asked after the lobby's password, after a wrong one and after an empty one";
  ASSERT_FALSE(run.Shown.empty());
  EXPECT_EQ(run.Shown.front(), bullets) << "the lobby's password stands in the edit as bullets";
  EXPECT_EQ(run.Messages, std::vector<std::string>{Trim(GetTextFromFile("[Window_Password].Message_1"))});
  EXPECT_EQ(Window_Password->E_Password->PasswordChar(), TWindow_Password::kBullet);
  // The host chose the save: its settings screen opens for it, the save mounted as ":active:".
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
  EXPECT_NE(FM->GetFileStream(":active:\\main.ini", {})->ReadAll().find("Step=4"), std::string::npos);
  ExpectNoPasswordOnDisk({"wrong", longer, kSaveKey});
}

TEST_F(NetworkSavesTest, CancellingThePasswordReturnsToTheListWithoutAWord) {
  TLobbyBase& lobby = HostLobby("stale");
  OpenSavesList(false);
  Select("coded");
  const TPasswordRun run = LoadAnswering({});
  EXPECT_EQ(run.Shown.size(), 1u);
  EXPECT_TRUE(run.Messages.empty());
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_SavesList));
  EXPECT_EQ(TGameEngine::Lobby(), &lobby);
  EXPECT_FALSE(FM->FileExists(":active:\\main.ini")) << "no save was made current";
}

// The edit hears Esc itself; the list under the window must not hear it too.
TEST_F(NetworkSavesTest, EscInThePasswordCancelsItAndTheListStaysOpen) {
  HostLobby("stale");
  OpenSavesList(false);
  Select("coded");
  bool pressed = false;
  WhileRunning(
      [&] {
        if (pressed || !fMain->CurrentDialogIs(Window_Password)) return;
        pressed = true;
        PostClick(*Window_Password->E_Password);
        PostKey(VK_ESCAPE);
      },
      [] { Window_SavesList->List_SavesDblClick(nullptr); });
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(fMain->DialogOpened(Window_Password));
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_SavesList));
}

TEST_F(NetworkSavesTest, TheLobbysPasswordOpensItsSaveAndADamagedSaveIsNoWrongPassword) {
  HostLobby(kSaveKey);
  OpenSavesList(false);
  Select("damaged");
  TPasswordRun run = LoadAnswering({});
  EXPECT_TRUE(run.Shown.empty()) << "the password was right";
  EXPECT_EQ(run.Messages, std::vector<std::string>{Trim(SavesText("Message4"))});
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_SavesList));
  Select("coded");
  run = LoadAnswering({});
  EXPECT_TRUE(run.Shown.empty());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
}

}  // namespace
