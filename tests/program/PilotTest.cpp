// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.
#include <gtest/gtest.h>

#include <filesystem>

#include "UnitsWindow/MessageFrames.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "tests/program/PilotFixture.h"

namespace fs = std::filesystem;

namespace {

using PilotTest = TPilotFixture;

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

}  // namespace
