// The campaign screen and a campaign's scenario list: the tutorial gate, the campaign switches,
// the lobby single play makes and Back drops, the scenario buttons read from the campaign's
// folders, the description and the achievements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/Drawables.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/WindowMode.h"
#include "tests/UnitsForm/SinglePlayFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The user's scenario folders listed as the campaign "fixture": a scenario of a campaign is
// read from the campaign's folder and from the user's folder of that scenario's name.
void OpenFixtureCampaign(const std::string& AUserFolder) {
  // The folder is connected once per test. Two fixtures share this function, one with a scenario
  // "alpha" and the other with "many", so finding either file means the connection is already
  // there.
  if (!FM->FileExists("campanings\\fixture\\alpha\\settings.ini") && !FM->FileExists("campanings\\fixture\\many\\settings.ini"))
    TFolderConnectionInfo::Create(AUserFolder + "campanings", "campanings\\fixture").DoConnect();
  // The list is filled before the dialog is shown. If the screen is already current it is refilled
  // but not opened a second time.
  Form_Scenarios->Inicialization("fixture");
  if (!fMain->CurrentDialogIs(Form_Scenarios)) fMain->ShowDialog(Form_Scenarios, true, nullptr);
}

// Starts from settings that say the tutorial has not been chosen yet, which is the state the gate
// depends on.
class FreshInstallTest : public TSinglePlayTest {
protected:
  FreshInstallTest() : TSinglePlayTest("[Stats]\r\nTutorialPassed=False\r\n") {}
};

TEST_F(FreshInstallTest, OnlyTheTutorialOpensUntilItHasBeenChosenOnce) {
  OpenCampaigns();
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  const std::string refusal = GetTextFromFile("[Form_Campanings].Tutorial.Text");
  EXPECT_FALSE(refusal.starts_with("<")) << "the bundled texts have the key";
  // These are the eight campaigns' indexes without 4, the tutorial's own. Each of them must be
  // refused with the same message and leave the campaign screen current.
  for (std::int32_t tag : {0, 1, 2, 3, 5, 6, 7}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(MessageOf([&] { Form_Campanings->CampClick(Form_Campanings->Camp[static_cast<std::size_t>(tag)]); }),
              refusal);
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  }
  // Refused clicks must not lift the gate; choosing the tutorial does.
  EXPECT_FALSE(GetTutorialPassedBool());

  Form_Campanings->CampClick(Form_Campanings->Camp[TForm_Campanings::kTutorial]);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenarios));
  EXPECT_EQ(Form_Scenarios->CampaignName(), "jtu");
  // Saved at once: a restart finds it (AfterTheTutorialTest starts from such a file).
  std::ifstream file(UserFolder() + "settings.ini");
  std::stringstream saved;
  saved << file.rdbuf();
  // Case is ignored, so the check does not depend on how the settings writer spells the key or the
  // value.
  EXPECT_TRUE(std::regex_search(saved.str(), std::regex("TutorialPassed=True", std::regex::icase))) << saved.str();

  // Returns to the campaign screen, so that campaign 0, refused above, can be tried again from
  // where a player would choose it. Merely opening the tutorial was enough; no scenario of it was
  // played.
  Form_Scenarios->BTN_BackClick(nullptr);
  Form_Campanings->CampClick(Form_Campanings->Camp[0]);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenarios));
  EXPECT_EQ(Form_Scenarios->CampaignName(), "jorv");
}

class AfterTheTutorialTest : public TSinglePlayTest {
protected:
  AfterTheTutorialTest() : TSinglePlayTest("[Stats]\r\nTutorialPassed=True\r\n") {}
};

TEST_F(AfterTheTutorialTest, EveryCampaignOpensItsFolder) {
  OpenCampaigns();
  // The handler is called directly, so campaigns whose buttons are switched off and hidden are
  // covered as well.
  for (std::size_t tag = 0; tag < TForm_Campanings::Campaings.size(); ++tag) {
    SCOPED_TRACE(tag);
    Form_Campanings->CampClick(Form_Campanings->Camp[tag]);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_Scenarios));
    EXPECT_EQ(Form_Scenarios->CampaignName(), TForm_Campanings::Campaings[tag].Folder);
    // Esc travels through the message loop, hence the Pump. It also brings the campaign screen
    // back for the next index.
    PostKey(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings)) << "Esc is Back";
  }
}

using CampaignScreenTest = TSinglePlayTest;

TEST_F(CampaignScreenTest, TheInterfaceSwitchesShowTheCampaignsAndLoad) {
  OpenCampaigns();
  for (std::size_t i = 0; i < Form_Campanings->Camp.size(); ++i) {
    SCOPED_TRACE(TForm_Campanings::Campaings[i].Code);
    // Visibility is looked up by the campaign's code, while the pictures below must exist even for
    // the hidden buttons.
    EXPECT_EQ(Form_Campanings->Camp[i]->Visible(), GetCampaningEnabledStatusBool(TForm_Campanings::Campaings[i].Code));
    EXPECT_NE(Form_Campanings->Camp[i]->DefaultPicture(), nullptr);
    EXPECT_NE(Form_Campanings->Camp[i]->HoverPicture(), nullptr);
  }
  EXPECT_TRUE(Form_Campanings->Camp[0]->Visible()) << "the bundled campaign is switched on";
  // The campaigns shown stand in one row in the middle, not in the places of the hidden ones.
  std::vector<TCGButton*> shown;
  for (TCGButton* button : Form_Campanings->Camp)
    if (button->Visible()) shown.push_back(button);
  ASSERT_EQ(shown.size(), 2u) << "the bundled campaign and the tutorial";
  EXPECT_EQ(shown[0]->Top(), shown[1]->Top());
  // The left margin of the first button must equal the right margin of the second. With a width of
  // 1000 and buttons 150 wide at 300 and 550, the right margin is 1000 - 550 - 150 = 300.
  EXPECT_EQ(shown[0]->Left(), Form_Campanings->Width() - shown[1]->Left() - shown[1]->Width());
  EXPECT_LT(shown[0]->Left() + shown[0]->Width(), shown[1]->Left());
  EXPECT_TRUE(Form_Campanings->BTN_LoadSave->Enabled());
  EXPECT_NE(Form_Campanings->BTN_LoadSave->DefaultPicture(), nullptr);
  EXPECT_EQ(Form_Campanings->BTN_LoadSave->Caption(), GetTextFromFile("[Buttons].BTN_LoadSave.Text"));
  EXPECT_EQ(Form_Campanings->L_Form->Caption(), GetTextFromFile("[Form_Campanings].TitleText"));
  EXPECT_FALSE(fMain->ErrorVisible()) << "every picture exists";
}

TEST_F(CampaignScreenTest, BackDropsTheLobbyOnlyWhenSinglePlayMadeIt) {
  struct TCase {
    const char* What;
    bool ByEsc;
    bool SinglePlay;  // opened by the main menu's Single player, else by another screen
  };
  for (const TCase& c : {TCase{"Back after single play", false, true}, TCase{"Esc after single play", true, true},
                         TCase{"Back from another screen's lobby", false, false}}) {
    SCOPED_TRACE(c.What);
    if (c.SinglePlay) {
      OpenCampaigns();
    } else {
      // Eight slots tell this lobby from the one-slot lobby that single play makes, so the count
      // below shows which of them is installed.
      TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(8)));
      // False means the campaign screen did not get its lobby from single play and must leave it
      // in place on Back.
      Form_Campanings->Inicialization(false);
      fMain->ShowDialog(Form_Campanings, true, nullptr);
    }
    TLobbyBase* lobby = TGameEngine::Lobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->MaxPlayersCount(), c.SinglePlay ? 1 : 8);
    EXPECT_EQ(Form_Campanings->CloseLobby(), c.SinglePlay);
    if (c.ByEsc)
      PostKey(VK_ESCAPE);
    else
      PostClick(*Form_Campanings->BTN_Back);
    Pump();
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
    // The lobby is gone after single play by either way out, and still there when another screen
    // had set it.
    EXPECT_EQ(TGameEngine::Lobby() != nullptr, !c.SinglePlay);
    // The last case leaves its lobby installed. Clearing it here keeps it from outliving the test
    // and lets every case start alike.
    TGameEngine::SetLobby(nullptr);
  }
}

// A campaign of the test's own, "fixture", whose scenarios are the user's scenario folders:
// alpha and gamma are scenarios, beta has no settings file, delta's settings cannot be read.
class ScenarioListTest : public TSinglePlayTest {
protected:
  // The lambda writes the user's folders while the fixture is being built, so they exist before a
  // screen reads them.
  ScenarioListTest()
      : TSinglePlayTest("[Stats]\r\nTutorialPassed=True\r\n", [](const fs::path& AUser) {
          // A bundled scenario's settings serve as the pattern, which keeps alpha and gamma
          // readable without a copy of the format in the test. Binary mode leaves the line endings
          // as they are.
          std::ifstream sample(SourceDir() / "data/campanings/jorv/ferrocove/settings.ini", std::ios::binary);
          std::stringstream text;
          text << sample.rdbuf();
          const std::string settings = text.str();
          WriteFile(AUser / "campanings/alpha/settings.ini", settings);
          WriteFile(AUser / "campanings/beta/readme.txt", "not a scenario");
          WriteFile(AUser / "campanings/gamma/settings.ini", settings);
          std::string broken = settings;
          // The bad value goes in right after the first line break and becomes the file's second
          // line. The rest of the file stays valid, so this one entry is what makes delta
          // unreadable.
          broken.insert(broken.find('\n') + 1, "DisabledZonesForMainBase=one,two\r\n");
          WriteFile(AUser / "campanings/delta/settings.ini", broken);
          // One achievement of the bundled scenario earned.
          WriteFile(AUser / "data.ini", "[data]\r\nvurn_conquest=True\r\n");
        }) {}

  void OpenMods() { OpenFixtureCampaign(UserFolder()); }
};

TEST_F(ScenarioListTest, EveryReadableScenarioFolderGetsAButtonAndNothingStaysMounted) {
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "full size");
    // The flag is global and matters while the buttons are being built. It is put back at once,
    // before any assertion can leave the test and hand it on to others.
    GlobalIsScaled = scaled;
    OpenMods();
    GlobalIsScaled = false;
    // Beta is passed over for want of a settings file and delta because its settings fail to load.
    // Neither stops the scenarios after it from being listed.
    EXPECT_EQ(Form_Scenarios->ScenariosNameList(), (std::vector<std::string>{"alpha", "gamma"}));
    TCGButton* alpha = ScenarioButton("alpha");
    TCGButton* gamma = ScenarioButton("gamma");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(alpha->Left(), 0);
    // Full size is a button of 150 and a gap of 6. Scaled sizes are 0.8 of that: 150 gives 120,
    // 250 gives 200, and 156 gives 124.8, which is rounded to 125.
    EXPECT_EQ(gamma->Left(), scaled ? 125 : 156);
    EXPECT_EQ(gamma->Width(), scaled ? 120 : 150);
    EXPECT_EQ(gamma->Height(), scaled ? 200 : 250);
    // Tags number the buttons that were made, not the folders found, so the skipped beta and delta
    // leave no hole between alpha and gamma.
    EXPECT_EQ(alpha->Tag(), 0);
    EXPECT_EQ(gamma->Tag(), 1);
    EXPECT_NE(alpha->DefaultPicture(), nullptr) << "the logo was read while the scenario was mounted";
    EXPECT_NE(alpha->HoverPicture(), nullptr);
    // On the second round this also shows that the buttons of the first were removed, or there
    // would be four.
    EXPECT_EQ(Form_Scenarios->cgsbScenarios->ControlCount(), 2);
    // Delta's error was shown; its layers and the others' went again.
    EXPECT_TRUE(fMain->ErrorVisible());
    // The box is closed so that the next round's error is seen afresh and Back is not pressed
    // beneath it.
    fMain->ErrorClose();
    // A scenario is mounted under ":current" while its button is made. A layer left behind would
    // let one scenario's files show through in another, so none of these may be found any more.
    for (const char* path : {":current\\settings.ini", ":current\\gfx\\scenarios\\ferrocove.png", ":current\\main.ini"})
      EXPECT_FALSE(FM->FileExists(path)) << path;
    EXPECT_FALSE(Form_Scenarios->BTN_Next->Visible());
    Form_Scenarios->BTN_BackClick(nullptr);
    // The list was opened straight from the menu here, not through the campaign screen, so Back
    // leads to the menu.
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  }
}

TEST_F(ScenarioListTest, ChoosingAScenarioSetsItInTheLobbyAndShowsItsAchievements) {
  OpenCampaigns();
  Form_Campanings->CampClick(Form_Campanings->Camp[0]);
  TCGButton* vurn = ScenarioButton("vurnbasin");
  TCGButton* ferro = ScenarioButton("ferrocove");
  ASSERT_NE(vurn, nullptr);
  ASSERT_NE(ferro, nullptr);
  EXPECT_FALSE(Form_Scenarios->L_Description->Visible());
  EXPECT_EQ(Form_Scenarios->L_Form->Caption(), GetTextFromFile("[Form_Scenarios].TitleText")) << "the player's language";
  EXPECT_FALSE(Form_Scenarios->L_Form->Caption().starts_with("<")) << "the bundled texts have the key";

  Form_Scenarios->Scenario_Click(vurn);
  ASSERT_NE(TGameEngine::ScenarioSettings(), nullptr);
  // The readable name is the campaign's folder and the scenario's joined by a backslash.
  EXPECT_EQ(TGameEngine::GetCampaignReadable(), "jorv\\vurnbasin");
  EXPECT_TRUE(Form_Scenarios->L_Description->Visible());
  EXPECT_TRUE(Form_Scenarios->BTN_Next->Visible());
  EXPECT_EQ(Form_Scenarios->L_Description->Caption(),
            TGameEngine::ScenarioSettings()->Title() + "\n" + TGameEngine::ScenarioSettings()->Description());
  // Six achievements; only the first is earned (the fixture's "data.ini").
  for (std::size_t i = 0; i < Form_Scenarios->Icon_Achievement.size(); ++i) {
    SCOPED_TRACE(i + 1);
    TCGImage& icon = *Form_Scenarios->Icon_Achievement[i];
    // The screen has sixteen icons and this scenario six achievements: indexes 0 to 5 show and the
    // rest stay hidden, with nothing more to check on them.
    EXPECT_EQ(icon.Visible(), i < 6);
    if (i >= 6) continue;
    const auto* picture = dynamic_cast<TBilboardObject*>(icon.Picture());
    ASSERT_NE(picture, nullptr);
    // An achievement not yet earned is drawn grey. Index 0 is the earned one, so the option must
    // be absent there and present on 1 to 5.
    EXPECT_EQ(picture->TexturingOptions().Contains(toGray), i != 0);
  }

  // The hint panel follows the pointer over the icons.
  struct THintCase {
    std::size_t Icon;
    const char* Status;
  };
  // One earned and one unearned icon, so both status texts are met. Icons count from 0 and
  // language keys from 1: icon 3 reads its texts from Achiv-4.
  for (const THintCase& c : {THintCase{0, "[Common_Strings].AchivTake"}, THintCase{3, "[Common_Strings].AchivNoTake"}}) {
    SCOPED_TRACE(c.Icon + 1);
    TCGImage* icon = Form_Scenarios->Icon_Achievement[c.Icon];
    Form_Scenarios->Icon_AchievementMouseEnter(icon);
    const std::string section = "[Achievements.Achiv-" + std::to_string(c.Icon + 1) + "]";
    EXPECT_TRUE(Form_Scenarios->P_AchivHint->Visible());
    EXPECT_EQ(Form_Scenarios->L_AchivHintName->Caption(), GetTextFromFile(section + ".Name"));
    EXPECT_FALSE(Form_Scenarios->L_AchivHintName->Caption().starts_with("<"));
    EXPECT_EQ(Form_Scenarios->L_AchivHintDesc->Caption(), GetTextFromFile(section + ".Desc-Logo"));
    EXPECT_EQ(Form_Scenarios->L_AchivHintStatus->Caption(), GetTextFromFile(c.Status));
    EXPECT_NE(Form_Scenarios->Img_AchivHintLogo->Picture(), nullptr);
    Form_Scenarios->Icon_AchievementMouseLeave(icon);
    EXPECT_FALSE(Form_Scenarios->P_AchivHint->Visible());
  }

  // A scenario without achievements shows no icon.
  Form_Scenarios->Scenario_Click(ferro);
  EXPECT_EQ(TGameEngine::GetCampaignReadable(), "jorv\\ferrocove");
  // The six icons shown for the previous scenario have to be hidden again, so this also checks
  // that choosing another one clears the old state.
  for (TCGImage* icon : Form_Scenarios->Icon_Achievement) EXPECT_FALSE(icon->Visible());

  // Back clears the lobby's choice.
  Form_Scenarios->BTN_BackClick(nullptr);
  // Back from the list undoes the choice of scenario, so the campaign screen does not go on with
  // settings picked earlier.
  EXPECT_EQ(TGameEngine::ScenarioSettings(), nullptr);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
}

class AchievementCountTest : public TSinglePlayTest {
protected:
  AchievementCountTest()
      : TSinglePlayTest("[Stats]\r\nTutorialPassed=True\r\n", [](const fs::path& AUser) {
          std::ifstream sample(SourceDir() / "data/campanings/jorv/vurnbasin/settings.ini", std::ios::binary);
          std::stringstream text;
          text << sample.rdbuf();
          // Twenty is more than the sixteen icons the screen has. The list of achievements itself
          // is copied unchanged, so the count is the one thing that differs from the bundled
          // scenario.
          std::string settings = std::regex_replace(text.str(), std::regex("AchievementsCount=6"), "AchievementsCount=20");
          WriteFile(AUser / "campanings/many/settings.ini", settings);
          std::ifstream achievements(SourceDir() / "data/campanings/jorv/vurnbasin/achievements.ini", std::ios::binary);
          std::stringstream list;
          list << achievements.rdbuf();
          WriteFile(AUser / "campanings/many/achievements.ini", list.str());
        }) {}
};

TEST_F(AchievementCountTest, MoreThanSixteenAchievementsShowSixteenAndAreReported) {
  OpenCampaigns();
  OpenFixtureCampaign(UserFolder());
  TCGButton* many = ScenarioButton("many");
  ASSERT_NE(many, nullptr);
  Form_Scenarios->Scenario_Click(many);
  // The surplus is cut off at the last icon: sixteen show, and the four beyond them have no
  // control to go to.
  for (TCGImage* icon : Form_Scenarios->Icon_Achievement) EXPECT_TRUE(icon->Visible());
  // The error box is checked after a Pump, which gives the message loop the chance to bring up a
  // report made during the click.
  Pump();
  EXPECT_TRUE(fMain->ErrorVisible());
  // The box keeps the latest lines; the log has them all.
  EXPECT_NE(FRoot.ReadFile("Documents/Tessvar/OpenGL.log").find("AchievementsCount"), std::string::npos);
}

// Every control the screens' code and the tests reach by name exists with its kind.
TEST_F(ScenarioListTest, EveryNamedControlOfTheMenuScreensExists) {
  struct TNamed {
    TComponent* Owner;
    std::string Name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each one tests
    // the kind by a cast, so a control with the right name but the wrong class fails too.
    bool (*IsKind)(TComponent*);
  };
  const auto button = [](TComponent* A) { return dynamic_cast<TCGButton*>(A) != nullptr; };
  const auto label = [](TComponent* A) { return dynamic_cast<TCGLabel*>(A) != nullptr; };
  const auto image = [](TComponent* A) { return dynamic_cast<TCGImage*>(A) != nullptr; };
  const auto panel = [](TComponent* A) { return dynamic_cast<TCGPanel*>(A) != nullptr; };
  const auto scrollBox = [](TComponent* A) { return dynamic_cast<TCGScrollBox*>(A) != nullptr; };
  std::vector<TNamed> names;
  for (const char* name : {"BTN_SinglePlay", "BTN_MultiPlay", "BTN_Options", "BTN_MyOtherProjects", "BTN_Modding",
                           "BTN_Credits", "BTN_HelpProject", "BTN_Exit"})
    names.push_back({Form_MainMenu, name, button});
  for (const char* name : {"L_Version", "L_Update"}) names.push_back({Form_MainMenu, name, label});
  // Names count from 1 although the Camp array counts from 0: Camp[0] is the control "Camp_1".
  for (int i = 1; i <= 8; ++i) names.push_back({Form_Campanings, "Camp_" + std::to_string(i), button});
  for (const char* name : {"BTN_Back", "BTN_LoadSave"}) names.push_back({Form_Campanings, name, button});
  names.push_back({Form_Campanings, "L_Form", label});
  for (int i = 1; i <= 16; ++i) names.push_back({Form_Scenarios, "Icon_Achievement_" + std::to_string(i), image});
  for (const char* name : {"L_Description", "L_Form", "L_AchivHintName", "L_AchivHintDesc", "L_AchivHintStatus"})
    names.push_back({Form_Scenarios, name, label});
  for (const char* name : {"Img_AchivHintFon", "Img_AchivHintLogo"}) names.push_back({Form_Scenarios, name, image});
  for (const char* name : {"BTN_Back", "BTN_Next"}) names.push_back({Form_Scenarios, name, button});
  names.push_back({Form_Scenarios, "P_AchivHint", panel});
  names.push_back({Form_Scenarios, "cgsbScenarios", scrollBox});
  // Must come before the scenario buttons are looked up, since they are made when the list is
  // filled. Alpha and gamma give exactly two, named from 0 as "Scenario_0" and "Scenario_1".
  OpenMods();
  for (int i = 0; i < 2; ++i) names.push_back({Form_Scenarios->cgsbScenarios, "Scenario_" + std::to_string(i), button});
  for (const TNamed& named : names) {
    SCOPED_TRACE(named.Owner->Name() + "." + named.Name);
    // The search goes by owner, which is why the scenario buttons are listed under the scroll box
    // and not under the form.
    TComponent* found = named.Owner->FindComponent(named.Name);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(named.IsKind(found));
  }
}

}  // namespace
