// Turns played through the whole program as a person plays them: a single-player game from the
// main menu to its end window, the saves listed from there and back to the menu; the time from
// the end of a turn to the next one, and the window closed while a computer plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Sanitizers.h"
#include "services/Global.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/game/LocalGame.h"

namespace fs = std::filesystem;

namespace TurnsPilotTest {

using Clock = std::chrono::steady_clock;

class TurnsPilotTest : public TPilotFixture {
protected:
  // Animations off: the turns wait for nothing but the game.
  void AnimationsOff() {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini",
                      "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=700\r\nEventsAnimations=0\r\n"
                      "BattlesAnimations=0\r\n");
  }
};

TEST_F(TurnsPilotTest, ASinglePlayerGameOfFerrocoveIsPlayedToItsEndAndLeftThroughTheEndWindow) {
  const std::string filter = TV_BUILD_DIR "/world-filter.png";
  const std::string event = TV_BUILD_DIR "/event-window.png";
  const std::string end = TV_BUILD_DIR "/game-end.png";
  const std::string load = TV_BUILD_DIR "/game-end-load.png";
  for (const std::string& shot : {filter, event, end, load}) fs::remove(shot);
  std::string scenario;
  bool eventShot = false;
  TTurnPlayer player([&](const std::string& AWindow) {
    if (AWindow == "Window_Event" && !eventShot) eventShot = TPilot::SaveScreenshot(event);
  });
  TMapHelper shownFilter = TMapHelper::mhNone;
  std::int32_t scale = -1;
  bool scrolled = false;
  TPilot pilot(std::chrono::seconds(900));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      // The tutorial is chosen once; then the campaign opens.
      .Click("Form_Campanings.Camp_5")
      .WaitFor("the tutorial's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_0"))
      .Click("Form_Scenarios.BTN_Back")
      .WaitFor("the campaigns are current again", TPilot::DialogIsCurrent("Form_Campanings"));
  ChooseTheFirstGame(pilot)
      // The first day's news is the story's opening: the first event window the player meets.
      .WaitFor("the first turn begins, its news closed", [&] { return player.PastTheNews(); })
      .Do("note the scenario", [&] { scenario = TGameEngine::GetCampaignReadable(); })
      // The pointer on the right border scrolls; on the map it stops.
      .Hover("Form_World.Border_Right")
      .WaitFor("the border scrolls", [&] { return scrolled = Form_World->Direction() == 2; })
      .Hover("Form_World.oglWorldMap")
      .WaitFor("scrolling stopped", [] { return Form_World->Direction() == 0; })
      // The wheel cannot zoom past full size nor out of a map smaller than the view.
      .Wheel("Form_World.oglWorldMap", 1)
      .Wheel("Form_World.oglWorldMap", -1)
      .Do("read the zoom", [&] { scale = Form_World->GlobalMap().Scale(); })
      .Click("Form_World.MBTN_Filter8")
      .WaitFor("the enclave filter shows", [] { return Form_World->MapHelper() == TMapHelper::mhEnclaves; })
      .Do("read the filter", [&] { shownFilter = Form_World->MapHelper(); })
      .Screenshot(filter)
      .WaitFor("the game is played to its end", [&] {
        if (TPilot::DialogIsCurrent("Window_End")()) return true;
        player.Pass();
        return false;
      })
      .Screenshot(end)
      // Load game lists the local saves over the end window; Back returns to it.
      .Click("Window_End.BTN_LoadSave")
      .WaitFor("the saves list is current to load", [] {
        return TPilot::DialogIsCurrent("Window_SavesList")() && !Window_SavesList->BTN_Save->Visible();
      })
      .WaitFor("the autosave is listed", [] {
        const TCGListBoxStrings& saves = Window_SavesList->List_Saves->Items();
        for (std::int32_t i = 0; i < saves.Count(); ++i)
          if (saves.Get(i) == "autosave") return true;
        return false;
      })
      .Screenshot(load)
      .Click("Window_SavesList.BTN_Back")
      .WaitFor("the end window is current again", TPilot::DialogIsCurrent("Window_End"))
      .Click("Window_End.BTN_MainMenu")
      .WaitFor("the main menu is back", TPilot::DialogIsCurrent("Form_MainMenu"))
      .Click("Form_MainMenu.BTN_Exit");
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_NE(scenario.find("ferrocove"), std::string::npos) << scenario;
  EXPECT_TRUE(scrolled);
  EXPECT_EQ(scale, 0);
  EXPECT_EQ(shownFilter, TMapHelper::mhEnclaves);
  EXPECT_GT(player.Turns, 1);
  EXPECT_GT(player.EventWindows, 0);
  EXPECT_TRUE(player.Errors.empty()) << player.Errors.front();
  for (const std::string& shot : {filter, event, end, load}) EXPECT_TRUE(fs::exists(shot)) << shot;
  std::printf("ferrocove: %d turns, %d event windows, %d questions answered\n", player.Turns, player.EventWindows,
              player.Questions);
}

// The game log's newest row and its first one.
std::int32_t NewestRow(const TCGStringGrid& ALog) { return ALog.RowCount() - 1; }
std::int32_t FirstRow(const TCGStringGrid& ALog) { return ALog.RowCount() > 0 ? 0 : -1; }

// From the click on the end-of-turn button to the player's next turn, the computers playing
// between, with the animations off. Then the game log, opened by its button, shows its newest
// row, today's, whole, and the wheel scrolls it back to its first row and forward again.
TEST_F(TurnsPilotTest, TheStepToTheNextTurnOnVurnbasinIsMeasured) {
  AnimationsOff();
  const std::string logShot = TV_BUILD_DIR "/game-log-newest.png";
  fs::remove(logShot);
  // Fifteen turns give the median its measure; a sanitized build would measure the sanitizer,
  // and plays three, for what the steps do to memory and threads.
  constexpr int kTurns = TV_ADDRESS_SANITIZER || TV_THREAD_SANITIZER ? 3 : 15;
  std::int32_t today = 0, newestDay = -1;
  bool newestHiddenAtTheTop = false;
  std::vector<double> spans;
  Clock::time_point clicked{};
  bool waiting = false;
  TTurnPlayer player;
  TPilot pilot(std::chrono::seconds(600));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a game of vurnbasin begins", [] { BeginLocalGame("jorv", "vurnbasin", {0}, false); })
      .WaitFor("the first turn begins, its news closed", PlayersTurnPastTheNews())
      .Do("time the turns", [&] {
        // The click's handler and the bridge's activation, each timed before it runs.
        const auto click = Form_World->MBTN_Step->OnClick;
        Form_World->MBTN_Step->OnClick = [&, click](TObject* ASender) {
          clicked = Clock::now();
          waiting = true;
          click(ASender);
        };
        TGlobal::SetPlayerActivation([&] {
          if (waiting) spans.push_back(std::chrono::duration<double, std::milli>(Clock::now() - clicked).count());
          waiting = false;
          Form_World->PlayerActivation();
        });
      })
      .WaitFor("the turns are played", [&] {
        if (static_cast<int>(spans.size()) >= kTurns) return true;
        player.Pass();
        return false;
      })
      .WaitFor("the player's turn, the news closed", PlayersTurnPastTheNews())
      .Click("Form_World.MBTN_Log")
      .WaitFor("the log's newest row is drawn whole",
               PastTheNews(TPilot::FrameShowsGridRow("Form_World.clGameLog", NewestRow)))
      .Do("note the newest row's day", [&] {
        const TCGStringGrid& log = *Form_World->clGameLog;
        const std::int32_t index = log.GetRowData(NewestRow(log));
        today = GameCurrentDay();
        if (index >= 0) newestDay = TGameEngine::Events()->GetEvent(index)->EventStep();
      })
      .Screenshot(logShot)
      .WaitFor("the log's first row is drawn whole", PastTheNews(GameLogShowsRow(FirstRow)))
      .Do("note whether the newest row shows",
          [&] { newestHiddenAtTheTop = !TPilot::FrameShowsGridRow("Form_World.clGameLog", NewestRow)(); })
      .WaitFor("the log's newest row again", PastTheNews(GameLogShowsRow(NewestRow)))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_TRUE(player.Errors.empty()) << player.Errors.front();
  EXPECT_EQ(newestDay, today) << "the newest row is today's";
  EXPECT_TRUE(newestHiddenAtTheTop) << "the log holds more rows than it shows";
  EXPECT_TRUE(fs::exists(logShot));
  ASSERT_GE(spans.size(), static_cast<std::size_t>(kTurns));
  std::sort(spans.begin(), spans.end());
  std::printf("vurnbasin, animations off: step to the next turn %.1f ms median (%.1f to %.1f) over %zu turns\n",
              spans[spans.size() / 2], spans.front(), spans.back(), spans.size());
}

// The close comes once the end of the turn has been handed to the lobby, while the computers
// take their turns or are about to.
TEST_F(TurnsPilotTest, ClosingTheWindowWhileAComputerPlaysEndsTheProgramCleanly) {
  bool ended = false;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a game of vurnbasin begins", [] { BeginLocalGame("jorv", "vurnbasin", {0}, false); })
      .WaitFor("the first turn begins, its news closed", PlayersTurnPastTheNews())
      .Do("note the end of the turn", [&] {
        const auto click = Form_World->MBTN_Step->OnClick;
        Form_World->MBTN_Step->OnClick = [&ended, click](TObject* ASender) {
          ended = true;
          click(ASender);
        };
      })
      .Click("Form_World.MBTN_Step")
      .WaitFor("the turn is being ended", [&] { return ended; })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
}

}  // namespace TurnsPilotTest
