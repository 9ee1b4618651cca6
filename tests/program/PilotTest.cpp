// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Options/InGameMenu.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenRandom.h"
#include "UnitsWindow/WindowMode.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"
#include "core/Streams.h"
#include "platform/Input.h"
#include "platform/MessageLoop.h"
#include "platform/Picture.h"
#include "platform/Window.h"
#include "platform/ZipArchive.h"
#include "services/OSUtils.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/game/LocalGame.h"

namespace fs = std::filesystem;

namespace {

// AScaleStatus: the interface scaling of the user's settings (2, full size, unless asked).
class PilotTest : public TPilotFixture {
protected:
  explicit PilotTest(int AScaleStatus = 2) : TPilotFixture(AScaleStatus) {}
};

// The number of different colours inside ABounds.
std::size_t CountDistinctColours(const TPicture& APicture, const TRect& ABounds) {
  std::set<std::uint32_t> colours;
  for (int y = ABounds.Top; y < ABounds.Bottom; ++y)
    for (int x = ABounds.Left; x < ABounds.Right; ++x) {
      const std::uint8_t* pixel = APicture.Row(y) + 3 * x;
      colours.insert(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
    }
  return colours.size();
}

// The screens that show on the scene besides AFrame and the background under it (the panels of
// the dialog stack left out).
std::vector<std::string> OpenedOver(const TControl* AFrame) {
  std::vector<std::string> names;
  for (const TWinControl* child : TPilot::Scene()->WinControls())
    if (child->Visible() && child != AFrame && child != fBackground && child != fMain->BlockPanel() &&
        child != fMain->EmptyPanel())
      names.push_back(child->Name());
  return names;
}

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

// The lower part of the frame that the options open over the in-game menu leave to the world
// below them once the scene is taller than they are: the bottom row of their controls, their
// frame and, below, the world.
struct TOptionsFrame {
  TSize Scene;
  TPicture Lower;
};

// The lower 170 rows of the frame now, with the scene's size.
TOptionsFrame ReadOptionsFrame() {
  const TCGScene& scene = *TPilot::Scene();
  const TSize size{scene.ClientWidth(), scene.ClientHeight()};
  return {size, TPilot::ReadFrame(Bounds(0, size.cy - 170, size.cx, 170))};
}

// The first row at which the pictures differ; -1 when they are alike.
int FirstDifferentRow(const TPicture& A, const TPicture& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return 0;
  for (int y = 0; y < A.Height(); ++y)
    if (!std::equal(A.Row(y), A.Row(y) + A.RowSize(), B.Row(y))) return y;
  return -1;
}

// The steps that choose a window mode by its radio button ARadio in the video options, open over
// the in-game menu, and read the frame once the scene has the mode's size (AChanged) and once the
// options are opened anew from the in-game menu (AReopened); the frame after the change is saved
// as AShot.
void ChooseWindowModeInTheGame(TPilot& APilot, const std::string& ARadio, std::int32_t AMode,
                               TOptionsFrame& AChanged, TOptionsFrame& AReopened, const std::string& AShot) {
  auto before = std::make_shared<TSize>();
  APilot.Do("note the scene's size", [before] { *before = ReadOptionsFrame().Scene; })
      .Click("Form_OptionsVideo." + ARadio)
      .WaitFor("the window takes mode " + std::to_string(AMode), [before, AMode] {
        const TCGScene& scene = *TPilot::Scene();
        return GetVideoSettingsInt() == AMode && TSize(scene.ClientWidth(), scene.ClientHeight()) != *before;
      })
      .Do("read the frame after the change", [&AChanged] { AChanged = ReadOptionsFrame(); })
      .Screenshot(AShot)
      .Click("Form_OptionsVideo.BTN_Back")
      .WaitFor("the in-game menu is current", TPilot::DialogIsCurrent("Window_Options"))
      .Click("Window_Options.BTN_Options")
      .WaitFor("the video options are current again", TPilot::DialogIsCurrent("Form_OptionsVideo"))
      .Do("read the frame of the options opened anew", [&AReopened] { AReopened = ReadOptionsFrame(); });
}

// Steps that a step adds once it runs come right after it, in their order, before the steps
// written after it, and an added step can add steps in turn (a click tried again until it takes);
// no program is needed to run the script.
TEST(PilotScriptTest, StepsAStepAddsRunNextInTheirOrder) {
  std::vector<std::string> ran;
  const auto note = [&ran](const char* AName) { return [&ran, AName] { ran.push_back(AName); }; };
  TPilot pilot;
  pilot.Do("first", note("first"))
      .Then("add two",
            [&](TPilot& AAdded) {
              ran.push_back("add two");
              AAdded.Do("added 1", note("added 1"))
                  .WaitFor("added 2",
                           [&] {
                             ran.push_back("added 2");
                             return true;
                           })
                  .Then("add one more", [&](TPilot& AMore) { AMore.Do("added 3", note("added 3")); });
            })
      .Do("last", note("last"));
  for (int pass = 0; pass < 10 && !pilot.Finished(); ++pass) pilot.Pass();
  EXPECT_TRUE(pilot.Finished());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "add two", "added 1", "added 2", "added 3", "last"}));
  EXPECT_EQ(pilot.Done(),
            (std::vector<std::string>{"first", "add two", "added 1", "wait: added 2", "add one more", "added 3", "last"}));
}

// A wait that runs out names the step it stood at and the steps done before it; a second
// program's failures read from its output come without the rest of what it wrote.
TEST(PilotScriptTest, AWaitThatRunsOutSaysWhereTheScriptStood) {
  TPilot pilot(std::chrono::seconds(0));
  pilot.Do("first", [] {}).WaitFor("the host's question", [] { return false; }).Do("never", [] {});
  EXPECT_NONFATAL_FAILURE(
      {
        while (pilot.Failures().empty()) pilot.Pass();
      },
      "pilot: timed out after 0 s at step 2: wait: the host's question\n  done: first");
  // The failure ends the program; none runs here.
  TMessageLoop::ResetTerminated();
  EXPECT_FALSE(pilot.Finished());

  const std::string output =
      "[==========] Running 1 test from 1 test suite.\n"
      "[ RUN      ] Child.Plays\n"
      "a line the program logged\n"
      "/src/Child.cpp:12: Failure\n"
      "Failed\n"
      "pilot: timed out after 180 s at step 40: wait: the chat is current\n"
      "  done: wait: the first day's turn is over\n"
      "another line the program logged\n"
      "[  FAILED  ] Child.Plays (180000 ms)\n"
      "/src/Child.cpp:20: Failure\n"
      "Expected equality of these values:\n"
      "[  FAILED  ] 1 test, listed below:\n";
  EXPECT_EQ(ChildFailures(output),
            "/src/Child.cpp:12: Failure\nFailed\npilot: timed out after 180 s at step 40: wait: the chat is current\n"
            "  done: wait: the first day's turn is over\nanother line the program logged\n"
            "/src/Child.cpp:20: Failure\nExpected equality of these values:\n");
  EXPECT_EQ(ChildFailures("[ RUN      ] Child.Plays\n[       OK ] Child.Plays (5 ms)\n"), "");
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

TEST_F(PilotTest, ClosingTheWindowDuringAGameEndsTheProgramCleanly) {
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a game of ferrocove begins", [] { BeginLocalGame("jorv", "ferrocove", {0}, false); })
      // The world shows, with or without the first day's news over it.
      .WaitFor("the world screen shows", [] {
        return WorldShown()() || (fMain->GameFrame() == Form_World && Form_World->MapReady() &&
                                  TPilot::DialogIsCurrent("Window_Event")());
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
}

TEST_F(PilotTest, TheWorldScreenShowsTheMapItsIconsAndTheToolbarAndLeavesForTheMenu) {
  const std::string shot = TV_BUILD_DIR "/world-vurnbasin-setup.png";
  const std::string leftShot = TV_BUILD_DIR "/left-by-double-click.png";
  fs::remove(shot);
  fs::remove(leftShot);
  const std::string framelessShot = TV_BUILD_DIR "/options-in-game-frameless.png";
  const std::string framedShot = TV_BUILD_DIR "/options-in-game-framed.png";
  fs::remove(framelessShot);
  fs::remove(framedShot);
  std::vector<std::string> opened;
  TOptionsFrame frameless, framelessAnew, framed, framedAnew;
  // A user's slow double click: the way back to the menu fits in it also on a loaded machine.
  const TScopedEnv slowDoubleClicks("SDL_MOUSE_DOUBLE_CLICK_TIME", "5000");
  // The player left the framed window a row taller than the layout: the options over the world
  // open with odd margins, which the change of size once left a pixel off the middle.
  Folders.WriteFile(Folders.UserFolder() / "settings.ini", "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=701\r\n");
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a game of vurnbasin begins", [] { BeginLocalGame("jorv", "vurnbasin", {0}, false); })
      .WaitFor("the world screen shows, the first day's news closed",
               [] { return !DismissNews() && WorldShown()() && PlayersTurn(); })
      .Screenshot(shot)
      // Esc opens the in-game menu. The window without a frame chosen in its options, and then
      // the window with a frame again: the open options stand as they stand when opened anew.
      .Key(VK_ESCAPE)
      .WaitFor("the in-game menu is current", TPilot::DialogIsCurrent("Window_Options"))
      .Click("Window_Options.BTN_Options")
      .WaitFor("the video options are current", TPilot::DialogIsCurrent("Form_OptionsVideo"));
  ChooseWindowModeInTheGame(pilot, "RBTN_WindowModeWithoutTitle", 1, frameless, framelessAnew, framelessShot);
  ChooseWindowModeInTheGame(pilot, "RBTN_WindowMode", 0, framed, framedAnew, framedShot);
  // The in-game menu leaves the game once asked; a double click on the answer, its second click
  // on the main menu that the first one brought, leaves it and nothing more.
  pilot.Click("Form_OptionsVideo.BTN_Back")
      .WaitFor("the in-game menu is current", TPilot::DialogIsCurrent("Window_Options"))
      .Click("Window_Options.BTN_LeaveSession")
      .WaitFor("leaving asks", TPilot::DialogIsCurrent("Window_Dlg"))
      .DoubleClick("Window_Dlg.BTN_Next", TPilot::DialogIsCurrent("Form_MainMenu"))
      .WaitFor("the game is left", [] { return fMain->DialogOpened(Form_MainMenu) && !TGameEngine::Lobby(); })
      .Do("note what opened over the main menu", [&] { opened = OpenedOver(Form_MainMenu); })
      .Screenshot(leftShot)
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_EQ(opened, std::vector<std::string>{}) << "the second click of the answer acted too";
  EXPECT_TRUE(fs::exists(leftShot));

  const TPicture world = Shot(shot);
  ASSERT_EQ(world.Width(), 1280);
  ASSERT_EQ(world.Height(), 701);
  // The map fills the view below the bar: hardly any of it is the black of an empty scene.
  EXPECT_LT(CountNear(world, Bounds(200, 200, 800, 400), {0, 0, 0}), 800 * 400 / 20) << "the map";
  // The bar's values are light text on the dark bar.
  EXPECT_GT(CountNear(world, Bounds(60, 0, 740, 60), {230, 230, 230}), 100) << "the resource values";
  // The toolbar's buttons stand at the right end of the bar (their frames are grey or gold).
  EXPECT_GT(CountNear(world, Bounds(900, 5, 375, 50), {120, 132, 146}), 200) << "the toolbar";

  // The offscreen display is 768 rows high: without a frame the scene is, and the world shows
  // below the options (the driver draws only the window's first 700 rows, the lowest ones).
  EXPECT_EQ(frameless.Scene, TSize(1280, 768));
  EXPECT_EQ(framed.Scene, TSize(1280, 701));
  for (const auto& [changed, anew, name] : {std::tuple{&frameless, &framelessAnew, "without a frame"},
                                            std::tuple{&framed, &framedAnew, "with a frame"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(anew->Scene, changed->Scene);
    ASSERT_EQ(changed->Lower.Height(), 170);
    EXPECT_EQ(FirstDifferentRow(changed->Lower, anew->Lower), -1)
        << "the options after the change differ from those opened anew at that row of the lower 170";
  }
  EXPECT_TRUE(fs::exists(framelessShot));
  EXPECT_TRUE(fs::exists(framedShot));
}

// The road a player takes to a game: the main menu's "Single player", a campaign (the tutorial gate
// answered first), a scenario of it and its settings, then Next, until the player's turn begins on
// the world screen. The time from the click on Next to the world's first frame is printed.
TEST_F(PilotTest, SinglePlayLeadsThroughTheCampaignsAndTheScenarioSettingsToTheGame) {
  const std::string campaigns = TV_BUILD_DIR "/campaigns.png";
  const std::string scenarios = TV_BUILD_DIR "/scenarios.png";
  const std::string settings = TV_BUILD_DIR "/scenario-settings.png";
  const std::string world = TV_BUILD_DIR "/world-vurnbasin.png";
  for (const std::string& shot : {campaigns, scenarios, settings, world}) fs::remove(shot);
  std::chrono::steady_clock::time_point next, shown;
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
      // The pointer on an achievement's medal shows its hint.
      .Click("Form_Scenarios.Icon_Achievement_1")
      .WaitFor("the achievement's hint shows", TPilot::ControlVisible("Form_Scenarios.P_AchivHint"))
      .Screenshot(scenarios)
      .Click("Form_Scenarios.BTN_Next")
      .WaitFor("the settings are current", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
      .Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
      .WaitFor("the fraction is taken", TPilot::ControlVisible("Form_Scenario_Settings.BTN_Next"))
      .Screenshot(settings)
      .Do("note the time of the click", [&] { next = std::chrono::steady_clock::now(); })
      .Click("Form_Scenario_Settings.BTN_Next")
      // The world shows under the first day's news, which the player closes.
      .WaitFor("the game begins on the world screen", [&] {
        if (!(WorldShown()() || (fMain->GameFrame() == Form_World && Form_World->MapReady() &&
                                 TPilot::DialogIsCurrent("Window_Event")())))
          return false;
        shown = std::chrono::steady_clock::now();
        return true;
      })
      .WaitFor("the player's turn is active", [] {
        TLobbyBase* lobby = TGameEngine::Lobby();
        if (DismissNews() || !lobby || TGameEngine::GameLoading() || !PlayersTurn()) return false;
        TLobbyReadLock lock(*lobby);
        const TGameData* game = TGameEngine::Game();
        return game && lobby->GetActivePlayer() && game->CurrentFraction() == lobby->GetActivePlayerFraction();
      })
      .Screenshot(world)
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  for (const std::string& shot : {campaigns, scenarios, settings, world}) EXPECT_TRUE(fs::exists(shot)) << shot;
  std::cout << "from Next to the world's first frame: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shown - next).count() << " ms\n";
  // The world screen shows the map under its bar: the picture is not one colour.
  const TPicture picture = Shot(world);
  ASSERT_EQ(picture.Width(), 1280);
  EXPECT_GT(CountDistinctColours(picture, Bounds(0, 60, 1280, 640)), 100) << "the map is drawn";
}

TEST_F(PilotTest, AScenarioEditorThatCannotStartShowsItsReasonOnOneLineInTheErrorBox) {
  const std::string shot = TV_BUILD_DIR "/error-box.png";
  std::string shown;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_Modding")
      .WaitFor("the error box shows", [] { return fMain->ErrorVisible(); })
      .Do("read the box", [&] { shown = fErrorMsg->L_Text->Caption(); })
      .Screenshot(shot)
      .Click("fErrorMsg.BTN_Next")
      .WaitFor("the main menu is current again", TPilot::DialogIsCurrent("Form_MainMenu"))
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_NE(shown.find(TForm_MainMenu::kEditor), std::string::npos) << shown;
  EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << "one line, no stack: " << shown;
  EXPECT_TRUE(fs::exists(shot));
}

class ScaledPilotTest : public PilotTest {
protected:
  ScaledPilotTest() : PilotTest(0) {}
};

TEST_F(ScaledPilotTest, AStartOnANarrowDisplayReachesTheMenuAndEveryCaptionFitsItsButton) {
  const std::string shot = TV_BUILD_DIR "/main-menu-scaled.png";
  fs::remove(shot);
  struct TFit {
    std::string Name;
    std::string Caption;
    TPoint Text;
    TSize Button;
  };
  std::vector<TFit> fits;
  bool scaled = false;
  TSize scene;
  TRect area;  // the buttons' part of the scene
  const auto buttons = [] {
    return std::vector<TCGButton*>{Form_MainMenu->BTN_SinglePlay, Form_MainMenu->BTN_MultiPlay,
                                   Form_MainMenu->BTN_Options,    Form_MainMenu->BTN_MyOtherProjects,
                                   Form_MainMenu->BTN_Modding,    Form_MainMenu->BTN_Credits,
                                   Form_MainMenu->BTN_HelpProject, Form_MainMenu->BTN_Exit};
  };
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .WaitFor("the main menu is current", TPilot::DialogIsCurrent("Form_MainMenu"))
      .WaitFor("every caption is measured",
               [&] {
                 for (TCGButton* button : buttons())
                   if (!button->TextObject() || button->TextObject()->CalculateSize().X <= 0) return false;
                 return true;
               })
      .WaitFor("the background faded in", [] { return fBackground->AnimationFrameCounter() == 0; })
      .Do("measure the captions",
          [&] {
            scaled = IsScaled();
            scene = {TPilot::Scene()->ClientWidth(), TPilot::Scene()->ClientHeight()};
            area = buttons().front()->GetClientRectWithOffset();
            for (TCGButton* button : buttons()) {
              fits.push_back({button->Name(), button->Caption(), button->TextObject()->CalculateSize(),
                              {button->Width(), button->Height()}});
              area.Bottom = button->GetClientRectWithOffset().Bottom;
            }
          })
      .Screenshot(shot)
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_TRUE(scaled) << "the offscreen display is narrower than 1280 pixels";
  ASSERT_EQ(fits.size(), 8u);
  for (const TFit& fit : fits) {
    SCOPED_TRACE(fit.Name + " \"" + fit.Caption + "\"");
    EXPECT_EQ(fit.Button, TSize(240, 40)) << "eight tenths of the designed button";
    // A little room is left on each side, as the designed captions have at full size.
    EXPECT_LE(fit.Text.X + 16, fit.Button.cx);
    EXPECT_LE(fit.Text.Y, fit.Button.cy);
  }
  ASSERT_TRUE(fs::exists(shot));
  const TPicture menu = DecodePicture(Folders.ReadFile(shot), TPictureKind::pkPNG).Frames.at(0);
  ASSERT_EQ(TSize(menu.Width(), menu.Height()), scene);
  // The captions are drawn, white on the buttons.
  EXPECT_GT(CountNear(menu, area, {255, 255, 255}), 300) << "button captions";
}

// The game's main.ini in the save file APath (plain), without the moment it was saved.
std::string SavedGame(const fs::path& APath) {
  TFileStream file(APath.string(), TFileMode::fmOpenRead);
  for (const TZipEntry& entry : ReadZipDirectory(file)) {
    if (entry.Name != "main.ini") continue;
    std::string text = OpenZipMember(file, entry)->ReadAll();
    const std::size_t at = text.find("\r\nSaveDate=");
    if (at != std::string::npos) text.erase(at, text.find("\r\n", at + 2) - at);
    return text;
  }
  return {};
}

// The player's turn of day ADay in the running game.
TPilot::TCondition PlayersTurnOfDay(std::int32_t ADay) {
  return [ADay] {
    TLobbyBase* lobby = TGameEngine::Lobby();
    if (!lobby || TGameEngine::GameLoading() || !TGameEngine::Game()) return false;
    TRunningLobbyReadLock lock;
    const TGameData& game = TGameEngine::RunningGame();
    return game.CurrentStep() == ADay && game.CurrentFraction() == lobby->GetActivePlayerFraction();
  };
}

// A single-player game played into its second day through the world screen's end-of-turn
// button, saved through the in-game menu (which offers load and save on the player's turn), left
// for the main menu, loaded again from the campaigns: the same game on the same day.
TEST_F(PilotTest, AGameSavedOnItsSecondDayLoadsBackFromTheCampaignsAsItWas) {
  const std::string shot = TV_BUILD_DIR "/saves-list.png";
  const std::string loadedShot = TV_BUILD_DIR "/game-loaded.png";
  fs::remove(shot);
  fs::remove(loadedShot);
  Folders.WriteFile(Folders.UserFolder() / "settings.ini", PilotSettings());
  std::int32_t loadedDay = 0;
  std::string scenario, loadedSays;
  bool loadShown = false, saveShown = false;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"));
  ChooseTheFirstGame(pilot)
      .WaitFor("the player's first turn on the world screen", PlayersTurnPastTheNews())
      .Do("read the scenario", [&scenario] { scenario = TGameEngine::GetCampaignReadable(); })
      .Click("Form_World.MBTN_Step")
      .WaitFor("the player's turn of day 2", [] { return PlayersTurnOfDay(2)() && PlayersTurnPastTheNews()(); })
      .Click("Form_World.MBTN_Options")
      .WaitFor("the in-game menu is current", TPilot::DialogIsCurrent("Window_Options"))
      .Do("see what the menu offers", [&] {
        loadShown = Window_Options->BTN_Load->Visible();
        saveShown = Window_Options->BTN_Save->Visible();
      })
      .Click("Window_Options.BTN_Save")
      .WaitFor("the saves list is current to save", TPilot::DialogIsCurrent("Window_SavesList"))
      .Click("Window_SavesList.E_SaveName")
      .Key('T', "t")
      .Key('1', "1")
      .WaitFor("the name is typed", [] { return Window_SavesList->E_SaveName->Text() == "t1"; })
      .Click("Window_SavesList.BTN_Save")
      .WaitFor("the save is done", TPilot::DialogIsCurrent("Window_Msg"))
      .Click("Window_Msg.BTN_Next")
      .WaitFor("the saves list is current again", TPilot::DialogIsCurrent("Window_SavesList"))
      .Click("Window_SavesList.BTN_Back")
      .WaitFor("the in-game menu is current again", TPilot::DialogIsCurrent("Window_Options"))
      .Click("Window_Options.BTN_LeaveSession")
      .WaitFor("leaving asks", TPilot::DialogIsCurrent("Window_Dlg"))
      .Click("Window_Dlg.BTN_Next")
      .WaitFor("the main menu is back", [] { return TPilot::DialogIsCurrent("Form_MainMenu")() && !TGameEngine::Lobby(); })
      .Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current after the game", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.BTN_LoadSave")
      .WaitFor("the saves list is current to load", TPilot::DialogIsCurrent("Window_SavesList"))
      .ClickAt("Window_SavesList.List_Saves", "select t1", TPilot::ListLine(SaveNamed("t1")))
      .WaitFor("its preview shows", [] { return !Window_SavesList->L_Desc->Caption().empty(); })
      .Screenshot(shot)
      .ClickAt("Window_SavesList.List_Saves", "load it with a double click", TPilot::ListLine(SaveNamed("t1")), 2)
      .WaitFor("the loaded game says so", TPilot::DialogIsCurrent("Window_Msg"))
      .Screenshot(loadedShot)
      .Do("read what it says", [&loadedSays] { loadedSays = Window_Msg->L_Text->Caption(); })
      .Click("Window_Msg.BTN_Next")
      .WaitFor("the game is back on the world screen", WorldShown())
      .WaitFor("the player's turn of day 2 again", PlayersTurnOfDay(2))
      .Do("save what was loaded", [&loadedDay] {
        {
          TRunningLobbyReadLock lock;
          loadedDay = TGameEngine::RunningGame().CurrentStep();
        }
        TGameEngine::Lobby()->DoSave("\\:userData\\saves\\t2.qors");
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_EQ(scenario, "jorv\\ferrocove");
  EXPECT_TRUE(loadShown);
  EXPECT_TRUE(saveShown);
  EXPECT_EQ(loadedDay, 2);
  EXPECT_EQ(loadedSays, "The game is loaded.");
  EXPECT_EQ(Shot(loadedShot).Width(), 1280);
  const std::string saved = SavedGame(Folders.UserFolder() / "saves" / "t1.qors");
  EXPECT_NE(saved.find("Step=2\r\n"), std::string::npos);
  EXPECT_EQ(SavedGame(Folders.UserFolder() / "saves" / "t2.qors"), saved) << "the same game";
  const TPicture list = Shot(shot);
  EXPECT_EQ(list.Width(), 1280);
}

// A name pasted into the saves list (Ctrl+V) from a clipboard that holds a path is filtered as
// typing is, and the game saved under it stays in the saves folder.
TEST_F(PilotTest, APastedSaveNameIsFilteredAndTheSaveStaysInTheSavesFolder) {
  const std::string pasted = TV_BUILD_DIR "/saves-list-pasted.png", saved = TV_BUILD_DIR "/saves-list-saved.png";
  for (const std::string& shot : {pasted, saved}) fs::remove(shot);
  Folders.WriteFile(Folders.UserFolder() / "settings.ini", PilotSettings());
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"));
  ChooseTheFirstGame(pilot)
      .WaitFor("the player's first turn on the world screen", PlayersTurnPastTheNews())
      .Click("Form_World.MBTN_Options")
      .WaitFor("the in-game menu is current", TPilot::DialogIsCurrent("Window_Options"))
      .Click("Window_Options.BTN_Save")
      .WaitFor("the saves list is current to save", TPilot::DialogIsCurrent("Window_SavesList"))
      .Click("Window_SavesList.E_SaveName")
      .Do("another program copies a path", [] { Platform().SetClipboardText("..\\..\\escaped"); })
      .Key('V', {}, TPilot::kHeldCtrl)
      .WaitFor("the name is pasted", [] { return !Window_SavesList->E_SaveName->Text().empty(); })
      .Screenshot(pasted)
      .Click("Window_SavesList.BTN_Save")
      .WaitFor("the save is done", TPilot::DialogIsCurrent("Window_Msg"))
      .Screenshot(saved)
      .Click("Window_Msg.BTN_Next")
      .WaitFor("the saves list is current again", TPilot::DialogIsCurrent("Window_SavesList"))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? std::string() : pilot.Failures().front());
  EXPECT_TRUE(fs::exists(Folders.UserFolder() / "saves" / "escaped.qors"));
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(Folders.Root()))
    if (entry.path().extension() == ".qors" && entry.path().stem() != "autosave") written.push_back(entry.path());
  EXPECT_EQ(written, std::vector<fs::path>{Folders.UserFolder() / "saves" / "escaped.qors"});
  EXPECT_EQ(Shot(pasted).Width(), 1280);
}

// A day of the small sample played by the simulator and saved, loaded from the campaigns'
// saves list: the list previews it, and the game begins again on that day.
TEST_F(PilotTest, TheCampaignsLoadASimulatorsSaveFromTheSavesList) {
  const std::optional<int> simulated =
      StartProgram(TV_SIM_PATH, {"--data", (SourceDir() / "data").string(), "--campaign", "jorv", "--scenario", "ferrocove",
                                 "--days", "2", "--save-at", "2", "--seed", "7", "--user-dir", Folders.UserFolder().string()},
                   600000);
  ASSERT_EQ(simulated, std::optional<int>(0));
  ASSERT_TRUE(fs::exists(Folders.UserFolder() / "saves" / "ferrocove-day2.qors"));
  std::int32_t day = 0;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.BTN_LoadSave")
      .WaitFor("the saves list is current", TPilot::DialogIsCurrent("Window_SavesList"))
      .ClickAt("Window_SavesList.List_Saves", "select the save", TPilot::ListLine(SaveNamed("ferrocove-day2")))
      .WaitFor("its preview shows", [] { return !Window_SavesList->L_Desc->Caption().empty(); })
      .ClickAt("Window_SavesList.List_Saves", "load it with a double click", TPilot::ListLine(SaveNamed("ferrocove-day2")), 2)
      .WaitFor("the loaded game says so", TPilot::DialogIsCurrent("Window_Msg"))
      .Click("Window_Msg.BTN_Next")
      .WaitFor("the game has begun", [] {
        const TLobbyBase* lobby = TGameEngine::Lobby();
        return lobby && lobby->IsGameStarted() && !TGameEngine::GameLoading() && TGameEngine::Game();
      })
      .Do("read the day", [&day] {
        TRunningLobbyReadLock lock;
        day = TGameEngine::RunningGame().CurrentStep();
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_EQ(day, 2);
}

// The options from the main menu: the window mode, a volume, the notification level and the
// nickname chosen, kept through a restart, and put back by Reset with the player's [Stats] kept.
TEST_F(PilotTest, OptionsChosenAreKeptThroughARestartAndResetKeepsTheStats) {
  const std::string shot = TV_BUILD_DIR "/options-video.png";
  fs::remove(shot);
  Folders.WriteFile(Folders.UserFolder() / "settings.ini",
                    "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=700\r\n[Stats]\r\nNickname-Player-1=Pilot\r\n");
  TPilot choose;
  choose.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_Options")
      .WaitFor("the video tab is current", TPilot::DialogIsCurrent("Form_OptionsVideo"))
      .Click("Form_OptionsVideo.BTN_TabSound")
      .WaitFor("the sound tab is current", TPilot::DialogIsCurrent("Form_OptionsSound"))
      .Click("Form_OptionsSound.MBTN_MusicVolumeMinus")
      .WaitFor("the music is quieter", [] { return MediaPlayer && MediaPlayer->MusicVolume() == 50; })
      .Click("Form_OptionsSound.BTN_TabInterface")
      .WaitFor("the interface tab is current", TPilot::DialogIsCurrent("Form_OptionsInterface"))
      .Click("Form_OptionsInterface.RBTN_NotificationsCenter_On")
      .Click("Form_OptionsInterface.BTN_TabVideo")
      .WaitFor("the video tab is current again", TPilot::DialogIsCurrent("Form_OptionsVideo"))
      // Before the window covers the display: the offscreen driver draws only the window's first size.
      .Screenshot(shot)
      .Click("Form_OptionsVideo.RBTN_WindowModeWithoutTitle")
      .WaitFor("the window has no frame", [] { return GetVideoSettingsInt() == 1; })
      // A new nickname, and Esc closes the tab while the name has the keyboard.
      .Click("Form_OptionsVideo.BTN_TabOther")
      .WaitFor("the other tab is current", TPilot::DialogIsCurrent("Form_OptionsOther"))
      .Type("Form_OptionsOther.E_NamePlayer", "Ace")
      .Key(VK_ESCAPE)
      .WaitFor("the main menu is current", TPilot::DialogIsCurrent("Form_MainMenu"))
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(choose), kExitSuccess);
  EXPECT_TRUE(choose.Finished());
  ASSERT_TRUE(fs::exists(shot));

  std::string video, withoutFrame, music, notifications;
  TPilot restart;
  restart.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_Options")
      .WaitFor("the video tab is current", TPilot::DialogIsCurrent("Form_OptionsVideo"))
      .Do("read what the options hold", [&] {
        video = Form_OptionsVideo->L_Video_Status->Caption();
        withoutFrame = GetTextFromFile("[Form_Options].Text.WindowWithoutBorder");
        music = std::to_string(MediaPlayer->MusicVolume());
        notifications = std::to_string(GetNotificationsCenterLevelInt());
      })
      .Click("Form_OptionsVideo.BTN_ResetSettings")
      .WaitFor("the reset asks", TPilot::DialogIsCurrent("Window_Dlg"))
      .Click("Window_Dlg.BTN_Next")
      .WaitFor("the video tab is current after the reset", TPilot::DialogIsCurrent("Form_OptionsVideo"))
      .Click("Form_OptionsVideo.BTN_Back")
      .WaitFor("the main menu is current", TPilot::DialogIsCurrent("Form_MainMenu"))
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(restart), kExitSuccess);
  EXPECT_TRUE(restart.Finished());
  EXPECT_EQ(video, withoutFrame);
  EXPECT_FALSE(video.empty());
  EXPECT_EQ(music, "50");
  EXPECT_EQ(notifications, "2");
  const std::string reset = Folders.ReadFile(Folders.UserFolder() / "settings.ini");
  for (const char* gone : {"Video=1", "MusicVolume=", "NotificationCenterLevel="})
    EXPECT_EQ(reset.find(gone), std::string::npos) << gone << " in " << reset;
  EXPECT_NE(reset.find("Nickname-Player-1=Ace"), std::string::npos) << reset;
}

}  // namespace
