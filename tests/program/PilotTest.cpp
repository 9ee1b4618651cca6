// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileManagerUtils/CommandLine.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenRandom.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramPilot.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/game/LocalGame.h"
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

  // The screenshot AFile; an empty picture when the pilot took none.
  TPicture Shot(const std::string& AFile) {
    EXPECT_TRUE(fs::exists(AFile)) << AFile;
    if (!fs::exists(AFile)) return TPicture();
    return DecodePicture(Folders.ReadFile(AFile), TPictureKind::pkPNG).Frames.at(0);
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

  const TPicture menu = Shot(shot);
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

// The world screen is the game's base frame, set up and painted with its zone icons.
TPilot::TCondition WorldShown() {
  return [] {
    return fMain->GameFrame() == Form_World && Form_World->Visible() && Form_World->MapReady() &&
           !Form_World->NeedUpdateIcons() && fMain->IsGameNotLocked();
  };
}

TEST_F(PilotTest, ClosingTheWindowDuringAGameEndsTheProgramCleanly) {
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a game of ferrocove begins", [] { BeginLocalGame("jorv", "ferrocove", {0}, false); })
      .WaitFor("the world screen shows", WorldShown())
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
}

TEST_F(PilotTest, TheWorldScreenShowsTheMapItsIconsAndTheToolbarAndLeavesForTheMenu) {
  const std::string shot = TV_BUILD_DIR "/world-vurnbasin-setup.png";
  fs::remove(shot);
  bool stopped = false;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a game of vurnbasin begins", [] { BeginLocalGame("jorv", "vurnbasin", {0}, false); })
      .WaitFor("the world screen shows", WorldShown())
      .Screenshot(shot)
      .Do("the game is left", [&] { TGameEngine::StopGame([&] { stopped = true; }); })
      .WaitFor("the main menu is back", [&] { return stopped && TPilot::DialogIsCurrent("Form_MainMenu")(); })
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());

  const TPicture world = Shot(shot);
  ASSERT_EQ(world.Width(), 1280);
  ASSERT_EQ(world.Height(), 700);
  // The map fills the view below the bar: hardly any of it is the black of an empty scene.
  EXPECT_LT(CountNear(world, Bounds(200, 200, 800, 400), {0, 0, 0}), 800 * 400 / 20) << "the map";
  // The bar's values are light text on the dark bar.
  EXPECT_GT(CountNear(world, Bounds(60, 0, 740, 60), {230, 230, 230}), 100) << "the resource values";
  // The toolbar's buttons stand at the right end of the bar (their frames are grey or gold).
  EXPECT_GT(CountNear(world, Bounds(900, 5, 375, 50), {120, 132, 146}), 200) << "the toolbar";
}

}  // namespace
