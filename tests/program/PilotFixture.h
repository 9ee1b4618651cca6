#pragma once
// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/CommandLine.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenRandom.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "platform/Picture.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramPilot.h"
#include "core/Types.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/game/LocalGame.h"
#include "tests/support/pilot/Pilot.h"

// The world screen is the game's base frame, set up and painted with its zone icons.
inline TPilot::TCondition WorldShown() {
  return [] {
    return fMain->GameFrame() == Form_World && Form_World->Visible() && Form_World->MapReady() &&
           !Form_World->NeedUpdateIcons() && fMain->IsGameNotLocked();
  };
}

// The player may end the turn: the world is on top, nothing waits, the button is enabled.
inline bool PlayersTurn() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  return lobby && fMain->GameFrame() == Form_World && fMain->CurrentDialogIs(Form_World) && !fMain->IsAwaiting() &&
         Form_World->MBTN_Step->Enabled() && !lobby->IsReadOnly();
}

// What the day's news shows over the game: events, messages, the error box, what the computers
// offer.
inline bool NewsShows() {
  if (fMain->ErrorVisible()) return true;
  for (const char* window : {"Window_Event", "Window_Dialog", "Window_Msg", "Form_Diplomacy"})
    if (TPilot::DialogIsCurrent(window)()) return true;
  return false;
}

// Closes what the day's news shows over the game (events, messages, the error box, what the
// computers offer, refused); true when it closed something.
inline bool DismissNews() {
  if (fMain->ErrorVisible()) return TPilot::PushClick("fErrorMsg.BTN_Next");
  for (const char* window : {"Window_Event", "Window_Dialog", "Window_Msg"})
    if (TPilot::DialogIsCurrent(window)()) return TPilot::PushClick(std::string(window) + ".BTN_Next");
  if (TPilot::DialogIsCurrent("Form_Diplomacy")())
    return TPilot::PushClick("Form_Diplomacy.BTN_Reject") || TPilot::PushClick("Form_Diplomacy.BTN_Back");
  return false;
}

// ACondition, once the news that shows meanwhile is closed: the replay shows the day's news one
// window at a time, and one may open after the player's turn looked clear (on a loaded machine,
// a computer's offer over the log).
inline TPilot::TCondition PastTheNews(TPilot::TCondition ACondition) {
  return [ACondition = std::move(ACondition)] { return !DismissNews() && ACondition(); };
}

// The player may end the turn, once the news on the way is closed.
inline TPilot::TCondition PlayersTurnPastTheNews() {
  return [] { return !DismissNews() && PlayersTurn(); };
}

// The game log is drawn with its row ARow whole; until then each pass turns the wheel over it a
// notch towards the row (a window that opens meanwhile may take a notch, not the whole turn).
inline TPilot::TCondition GameLogShowsRow(TPilot::TGridRow ARow) {
  return [ARow, shows = TPilot::FrameShowsGridRow("Form_World.clGameLog", ARow)] {
    if (shows()) return true;
    const TCGStringGrid& log = *Form_World->clGameLog;
    const std::int32_t top = log.GetLine(log.Width() / 2, log.HeaderHeight());
    TPilot::PushWheel("Form_World.clGameLog", ARow(log) <= top ? 1 : -1);
    return false;
  };
}

// One pass of a player who ends turns: answers what asks, refuses what the computers offer,
// dismisses what shows, ends the turn. Acts at most once every few passes, so the last click
// has been taken first.
class TTurnPlayer {
public:
  // AOnWindow hears the name of each window the player closes, while it still shows.
  explicit TTurnPlayer(std::function<void(const std::string& AWindow)> AOnWindow = {})
      : FOnWindow(std::move(AOnWindow)) {}

  void Pass() {
    if (Quiet()) return;
    // Nothing here plays on after the end: the wait fails now rather than at its time limit.
    if (TPilot::DialogIsCurrent("Window_End")())
      throw std::runtime_error("the game ended after " + std::to_string(Turns) + " turns");
    bool acted = false;
    if (!CloseWhatShows(acted) && PlayersTurn()) {
      ++Turns;
      acted = TPilot::PushClick("Form_World.MBTN_Step");
    }
    if (acted) FQuiet = 5;
  }

  // A pass that stops at the player's turn: true once nothing shows over it. What the day's news
  // shows on the way is closed, and heard and counted as in a turn.
  bool PastTheNews() {
    if (Quiet()) return false;
    bool acted = false;
    if (!CloseWhatShows(acted)) return PlayersTurn();
    if (acted) FQuiet = 5;
    return false;
  }

  int EventWindows = 0;
  int Questions = 0;
  std::vector<std::string> Errors;
  int Turns = 0;

private:
  bool Quiet() {
    if (FQuiet == 0) return false;
    --FQuiet;
    return true;
  }

  // Closes what shows over the game; false when nothing shows. AActed tells whether it clicked.
  bool CloseWhatShows(bool& AActed) {
    if (fMain->ErrorVisible()) {
      Errors.push_back(fErrorMsg->L_Text->Caption());
      AActed = TPilot::PushClick("fErrorMsg.BTN_Next");
      return true;
    }
    if (TPilot::DialogIsCurrent("Form_Diplomacy")()) {
      // A computer's offer or request: refused; a reply only shown: left.
      AActed = TPilot::PushClick("Form_Diplomacy.BTN_Reject") || TPilot::PushClick("Form_Diplomacy.BTN_Back");
      return true;
    }
    const char* window = Shown();
    if (!window) return false;
    // A question is answered yes; a computer's attack on the player's zone warns first, then
    // shows the battle's screens.
    EventWindows += std::string_view(window) == "Window_Event";
    Questions += std::string_view(window) == "Window_Dlg";
    if (FOnWindow) FOnWindow(window);
    AActed = TPilot::PushClick(std::string(window) + ".BTN_Next");
    return true;
  }

  // The current window that its button Next closes, if any.
  static const char* Shown() {
    for (const char* window : {"Window_Event", "Window_Dlg", "Window_Msg", "Window_Dialog", "Form_AtackResult",
                               "Form_AtackEnd"})
      if (TPilot::DialogIsCurrent(window)()) return window;
    return nullptr;
  }
  std::function<void(const std::string& AWindow)> FOnWindow;
  int FQuiet = 0;
};
// The zone the world's map shows at (X, Y) of the map control AMap, with no button or panel of the
// world over it; 0 for none.
inline std::int32_t ZoneShownAt(const TControl& AMap, std::int32_t X, std::int32_t Y) {
  const TGlobalMapOpenGL& map = Form_World->GlobalMap();
  const TPoint out{X + AMap.Left() - map.OffsetX(), Y + AMap.Top() - map.OffsetY()};
  if (X < 0 || Y < 0 || X >= AMap.Width() || Y >= AMap.Height()) return 0;
  if (out.X < 0 || out.Y < 0 || out.X >= map.OutWidth() || out.Y >= map.OutHeight()) return 0;
  if (Form_World->ControlAtPos({X + AMap.Left(), Y + AMap.Top()}, false, true) != &AMap) return 0;
  return map.GetAreaAt(Form_World->GetGMCoords(out.X, out.Y));
}

// A point of the map control AMap in scene coordinates.
inline TPoint OnScene(const TControl& AMap, std::int32_t X, std::int32_t Y) {
  return {X + AMap.Left() + Form_World->Left(), Y + AMap.Top() + Form_World->Top()};
}

// Where a player clicks zone AZone on the world's map: a point of the zone as the map shows it,
// with no button or panel over it, the one with the most of the zone around it among those found
// every 6 pixels; nothing while no part of the zone shows.
inline TPilot::TLocator ZoneOnMap(std::int32_t AZone) {
  return [AZone](const TControl& AMap) -> std::optional<TPoint> {
    if (!Form_World->MapReady()) return std::nullopt;
    const auto in = [&](std::int32_t X, std::int32_t Y) { return ZoneShownAt(AMap, X, Y) == AZone; };
    std::optional<TPoint> best;
    int bestAround = -1;
    constexpr std::int32_t kStep = 6;
    for (std::int32_t y = 0; y < AMap.Height(); y += kStep)
      for (std::int32_t x = 0; x < AMap.Width(); x += kStep) {
        if (!in(x, y)) continue;
        int around = 0;
        for (std::int32_t d = kStep; d <= 4 * kStep; d += kStep)
          around += in(x - d, y) + in(x + d, y) + in(x, y - d) + in(x, y + d);
        if (around <= bestAround) continue;
        bestAround = around;
        best = OnScene(AMap, x, y);
      }
    return best;
  };
}

// Where a player clicks a zone of the world's map nearest the scene's bottom right corner, outside
// AAvoid (scene coordinates), among the points found every 6 pixels; nothing while none shows.
inline TPilot::TLocator ZoneTowardTheCorner(TRect AAvoid) {
  return [AAvoid](const TControl& AMap) -> std::optional<TPoint> {
    if (!Form_World->MapReady()) return std::nullopt;
    std::optional<TPoint> best;
    for (std::int32_t y = 0; y < AMap.Height(); y += 6)
      for (std::int32_t x = 0; x < AMap.Width(); x += 6) {
        const TPoint at = OnScene(AMap, x, y);
        if (AAvoid.Contains(at) || ZoneShownAt(AMap, x, y) <= 0) continue;
        if (!best || at.X + at.Y > best->X + best->Y) best = at;
      }
    return best;
  };
}

// The line of the saves list that names the save AName.
inline TPilot::TListLine SaveNamed(const std::string& AName) {
  return [AName](const TCGListBox& AList) {
    for (std::int32_t i = 0; i < AList.Count(); ++i)
      if (AList.Items().Get(i) == AName) return i;
    return -1;
  };
}

// The steps of a click on zone AZone of the world's map, once the map takes clicks.
inline void ClickZone(TPilot& APilot, std::int32_t AZone) {
  APilot.WaitFor("the map takes clicks", [] { return TPilot::DialogIsCurrent("Form_World")() && Form_World->MapReady(); })
      .ClickAt("Form_World.oglWorldMap", "click zone " + std::to_string(AZone) + " on the map", ZoneOnMap(AZone));
}

// The steps of a click on zone AZone of the world's map, up to its zone menu.
inline void OpenZoneMenu(TPilot& APilot, std::int32_t AZone) {
  ClickZone(APilot, AZone);
  APilot.WaitFor("the zone menu of zone " + std::to_string(AZone), [AZone] {
    return TPilot::DialogIsCurrent("Form_ZonaMenu")() && Form_ZonaMenu->Zone() && Form_ZonaMenu->Zone()->ZoneIndex() == AZone;
  });
}

// What the economy's screens trade, rearm with and make: 20 of each level-1 armour and weapon,
// scrap, parts and food. Under the lobby's write lock.
inline void StockUpForTrade(TFractionData& AFraction) {
  for (const TGoodsInfo* good : AFraction.Game().Scenario().Goods())
    if (good->Level() == 1 && (good->Category() == "Armor" || good->Category() == "Weapon"))
      AFraction.AddStock(good->Identificator(), 20);
  AFraction.AddStock("scrap", 8);
  AFraction.AddStock("lowparts", 5);
  AFraction.AddStock("food", 40);
}

// A piloted program's settings: full size unless AScaleStatus asks otherwise, the tutorial
// passed; AMore after them.
inline std::string PilotSettings(const std::string& AMore = {}, int AScaleStatus = 2) {
  return "[Main]\r\nScaleStatus=" + std::to_string(AScaleStatus) +
         "\r\nLastWidth=1280\r\nLastHeight=700\r\n[Stats]\r\nTutorialPassed=True\r\n" + AMore;
}

class TPilotFixture : public testing::Test {
protected:
  // The display of the offscreen driver is narrower than the layout: shown at full size unless
  // AScaleStatus asks otherwise.
  explicit TPilotFixture(int AScaleStatus = 2)
      : FHome("HOME", Folders.Home().string()), FConfig("XDG_CONFIG_HOME", (Folders.Root() / "config").string()) {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini", "[Main]\r\nScaleStatus=" + std::to_string(AScaleStatus) +
                                                                 "\r\nLastWidth=1280\r\nLastHeight=700\r\n");
  }

  // The steps from the campaigns being current to a single-player game begun as a player begins
  // one: the campaign's button ACampaign ("Camp_1"), its first scenario, the entry AEntry of the
  // fraction grid ("Logo_Group0", its first fraction), Next.
  static TPilot& ChooseGame(TPilot& APilot, const std::string& ACampaign, const std::string& AEntry) {
    return APilot.Click("Form_Campanings." + ACampaign)
        .WaitFor("the campaign's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_0"))
        .Click("Form_Scenarios.cgsbScenarios.Scenario_0")
        .WaitFor("the scenario is chosen", TPilot::ControlVisible("Form_Scenarios.BTN_Next"))
        .Click("Form_Scenarios.BTN_Next")
        .WaitFor("the settings are current", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
        .Click("Form_Scenario_Settings.cgsbGroups." + AEntry)
        .WaitFor("the entry is taken", TPilot::ControlVisible("Form_Scenario_Settings.BTN_Next"))
        .Click("Form_Scenario_Settings.BTN_Next");
  }
  // The first campaign's first scenario with its first fraction.
  static TPilot& ChooseTheFirstGame(TPilot& APilot) { return ChooseGame(APilot, "Camp_1", "Logo_Group0"); }
  // ChooseGame from the start of the program: single play in the main menu first.
  static TPilot& ChooseGameFromTheMenu(TPilot& APilot, const std::string& ACampaign, const std::string& AEntry) {
    APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
        .Click("Form_MainMenu.BTN_SinglePlay")
        .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"));
    return ChooseGame(APilot, ACampaign, AEntry);
  }

  // Runs the program on the bundled data in the locale ALocale, piloted; its exit code.
  int Run(TPilot& APilot, const std::string& ALocale = "enUS") {
    SetCommandLineParams({"/local", ALocale});
    SetScreenRandomSeed(20251214);
    SetProgramPilot(&APilot);
    const int code = RunProgram(ProgramModules(), SourceDir().string());
    SetProgramPilot(nullptr);
    SetCommandLineParams({});
    return code;
  }

  // The screenshot AFile; an empty picture when the pilot took none.
  TPicture Shot(const std::string& AFile) {
    EXPECT_TRUE(std::filesystem::exists(AFile)) << AFile;
    if (!std::filesystem::exists(AFile)) return TPicture();
    return DecodePicture(Folders.ReadFile(AFile), TPictureKind::pkPNG).Frames.at(0);
  }

  TProgramFolders Folders;

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
};

// The pilot over a single-player game begun headless, as single play begins one, with the world
// screen as its base frame.
class TGamePilotFixture : public TPilotFixture {
protected:
  // The steps that begin a single-player game of ACampaign/AScenario for the player group
  // AFraction and wait until the player may act.
  static void BeginGame(TPilot& APilot, const std::string& ACampaign, const std::string& AScenario,
                        const std::string& AFraction) {
    APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
        .Do("begin " + AScenario,
            [=] { ASSERT_GE(BeginSinglePlayerGame(ACampaign, AScenario, AFraction), 0) << AFraction; })
        .WaitFor("the player's turn began", [] {
          TLobbyBase* lobby = TGameEngine::Lobby();
          if (!lobby || TGameEngine::GameLoading() || !lobby->IsGameStarted()) return false;
          TLobbyReadLock lock(*lobby);
          return lobby->GetActivePlayer() && TGameEngine::Game()->CurrentFraction() == lobby->GetActivePlayerFraction();
        })
        // The program itself closes the loading window and lets the player act; a tutorial
        // scenario opens its tutorial over the world at the first turn. The first day's news,
        // which shows at the first turn, is closed.
        .WaitFor("the world screen is the game's and the player may act", [] {
          if (!TPilot::DialogIsCurrent("Form_Tutorial")() && DismissNews()) return false;
          return fMain->GameFrame() == Form_World && !TGameEngine::Lobby()->IsReadOnly() &&
                 !fMain->DialogOpened(Window_LoadingScreen) &&
                 ((Form_World->Visible() && fMain->IsGameNotLocked()) || TPilot::DialogIsCurrent("Form_Tutorial")());
        });
  }
  // The steps that open the screen AName with the world toolbar's button AButton.
  static void Open(TPilot& APilot, const std::string& AButton, const std::string& AName) {
    APilot.Click("Form_World." + AButton).WaitFor(AName + " is current", TPilot::DialogIsCurrent(AName));
  }
  static TFractionData& Player() { return *TGameEngine::Lobby()->GetActivePlayer(); }
  // Whether APredicate holds for the player's fraction, read under the lobby's lock.
  static bool PlayerHas(const std::function<bool(const TFractionData&)>& APredicate) {
    TLobbyReadLock lock(*TGameEngine::Lobby());
    return APredicate(Player());
  }
  // A screenshot's path in the build folder.
  static std::string Shot(const char* AName) { return std::string(TV_BUILD_DIR "/") + AName; }
  // The screenshots ANames were saved at the layout's size, and titles, texts and pictures stand
  // out from the background in their upper half.
  void ExpectDrawnScreens(std::initializer_list<const char*> ANames);
};

// Pixels of the picture inside ABounds that differ from the one at ABounds' corner by more than
// 60 in a channel: what stands out from a screen's background.
inline int Distinct(const TPicture& APicture, const TRect& ABounds) {
  const std::uint8_t* corner = APicture.Row(ABounds.Top) + 3 * ABounds.Left;
  int count = 0;
  for (int y = ABounds.Top; y < ABounds.Bottom; ++y)
    for (int x = ABounds.Left; x < ABounds.Right; ++x) {
      const std::uint8_t* pixel = APicture.Row(y) + 3 * x;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs = differs || std::abs(pixel[c] - corner[c]) > 60;
      count += differs;
    }
  return count;
}

inline void TGamePilotFixture::ExpectDrawnScreens(std::initializer_list<const char*> ANames) {
  for (const char* name : ANames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(Shot(name)));
    const TPicture shot = DecodePicture(Folders.ReadFile(Shot(name)), TPictureKind::pkPNG).Frames.at(0);
    ASSERT_EQ(shot.Width(), 1280);
    ASSERT_EQ(shot.Height(), 700);
    EXPECT_GT(Distinct(shot, Bounds(100, 0, 1080, 350)), 2000);
  }
}
