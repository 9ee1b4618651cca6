// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileManagerUtils/CommandLine.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenRandom.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramPilot.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/pilot/Pilot.h"

namespace fs = std::filesystem;

namespace {

class PilotTest : public testing::Test {
protected:
  PilotTest()
      : FHome("HOME", Folders.Home().string()), FConfig("XDG_CONFIG_HOME", (Folders.Root() / "config").string()) {
    // The display of the offscreen driver is narrower than the layout: shown at full size.
    Folders.WriteFile(Folders.UserFolder() / "settings.ini", "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=700\r\n");
  }

  // Runs the program on the bundled data, piloted; its exit code.
  int Run(TPilot& APilot) {
    SetCommandLineParams({"/local", "enUS"});
    SetScreenRandomSeed(20251214);
    SetProgramPilot(&APilot);
    const int code = RunProgram(ProgramModules(), SourceDir().string());
    SetProgramPilot(nullptr);
    SetCommandLineParams({});
    return code;
  }

  TProgramFolders Folders;

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
};

// Pixels within 40 steps of AColour in each channel inside ABounds.
int CountNear(const TPicture& APicture, const TRect& ABounds, std::array<int, 3> AColour) {
  int count = 0;
  for (int y = ABounds.Top; y < ABounds.Bottom; ++y)
    for (int x = ABounds.Left; x < ABounds.Right; ++x) {
      const std::uint8_t* pixel = APicture.Row(y) + 3 * x;
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(pixel[c] - AColour[c]) <= 40;
      count += near;
    }
  return count;
}

TEST_F(PilotTest, TheMainMenuOpensTheCreditsByMouseAndEscAndExitEndsTheProgram) {
  const std::string shot = TV_BUILD_DIR "/main-menu.png";
  const std::string credits = TV_BUILD_DIR "/credits.png";
  fs::remove(shot);
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .WaitFor("the main menu is current", TPilot::DialogIsCurrent("Form_MainMenu"))
      .WaitFor("the background faded in", [] { return fBackground->AnimationFrameCounter() == 0; })
      .Screenshot(shot)
      .Click("Form_MainMenu.BTN_Credits")
      .WaitFor("the credits are current", TPilot::DialogIsCurrent("Form_Credits"))
      .WaitFor("the main menu is hidden", [] { return !TPilot::ControlVisible("Form_MainMenu")(); })
      .Screenshot(credits)
      .Click("Form_Credits.BTN_Back")
      .WaitFor("the main menu is current after Back", TPilot::DialogIsCurrent("Form_MainMenu"))
      .Click("Form_MainMenu.BTN_Credits")
      .WaitFor("the credits are current again", TPilot::DialogIsCurrent("Form_Credits"))
      .Key(VK_ESCAPE)
      .WaitFor("the main menu is current after Esc", TPilot::DialogIsCurrent("Form_MainMenu"))
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());

  ASSERT_TRUE(fs::exists(shot));
  const TPicture menu = DecodePicture(Folders.ReadFile(shot), TPictureKind::pkPNG).Frames.at(0);
  ASSERT_EQ(menu.Width(), 1280);
  ASSERT_EQ(menu.Height(), 700);
  // The menu's captions are white on its buttons; the background shows beside the menu.
  EXPECT_GT(CountNear(menu, Bounds(490, 190, 300, 460), {255, 255, 255}), 500) << "button captions";
  EXPECT_LT(CountNear(menu, Bounds(0, 0, 400, 700), {0, 0, 0}), 400 * 700 / 2) << "the background picture";
  // Leaving saved the settings file.
  EXPECT_TRUE(fs::exists(Folders.UserFolder() / "settings.ini"));
}

TEST_F(PilotTest, ClosingTheWindowOverAModalScreenClosesEveryDialogAndEnds) {
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_HelpProject")
      .WaitFor("the help page is current", TPilot::DialogIsCurrent("Form_HelpProject"))
      .Screenshot(TV_BUILD_DIR "/help-project.png")
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
}

// The road a player takes to a game: the main menu's "Single player", a campaign (the tutorial gate
// answered first), a scenario of it and its settings, then Next.
TEST_F(PilotTest, SinglePlayLeadsThroughTheCampaignsAndTheScenarioSettingsToTheGame) {
  const std::string campaigns = TV_BUILD_DIR "/campaigns.png";
  const std::string settings = TV_BUILD_DIR "/scenario-settings.png";
  fs::remove(campaigns);
  fs::remove(settings);
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      .Screenshot(campaigns)
      // Until the tutorial has been chosen once, the other campaigns refuse with a message.
      .Click("Form_Campanings.Camp_1")
      .WaitFor("the tutorial gate speaks", TPilot::DialogIsCurrent("Window_Msg"))
      .Click("Window_Msg.BTN_Next")
      .WaitFor("the campaigns are current again", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.Camp_5")
      .WaitFor("the tutorial's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_0"))
      .Click("Form_Scenarios.BTN_Back")
      .WaitFor("the campaigns are current after Back", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.Camp_1")
      .WaitFor("the campaign's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_1"))
      .Click("Form_Scenarios.cgsbScenarios.Scenario_1")
      .WaitFor("the scenario is chosen", TPilot::ControlVisible("Form_Scenarios.BTN_Next"))
      .Click("Form_Scenarios.BTN_Next")
      .WaitFor("the settings are current", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
      .Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
      .WaitFor("the fraction is taken", TPilot::ControlVisible("Form_Scenario_Settings.BTN_Next"))
      .Screenshot(settings)
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_TRUE(fs::exists(campaigns));
  EXPECT_TRUE(fs::exists(settings));
}

}  // namespace
