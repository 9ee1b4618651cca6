// The program's screens wired to the world screen and its windows: once the program has made its
// screens, every hook, opener and callback a screen or window declares is installed; a spectator
// switches to the extended view and meets it in the zone menu and the rating; an invasion of the
// story shows its battle after its window.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Fraction/Rating.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "tests/program/PilotFixture.h"

namespace fs = std::filesystem;

namespace WiringPilotTest {

// A hook, opener or callback that a screen or window declares, by its member's name, and
// whether the program has installed it.
struct THook {
  std::string Member;
  std::function<bool()> Installed;
};

std::vector<THook> DeclaredHooks() {
  const auto world = [](auto AMember) { return [AMember] { return Form_World && Form_World->Hooks().*AMember; }; };
  const auto zone = [](auto AMember) { return [AMember] { return static_cast<bool>(ZoneWorldHooks().*AMember); }; };
  std::vector<THook> hooks{
      {"OptionsOpen", world(&TWorldHooks::OptionsOpen)},
      {"ShowStartStep", world(&TWorldHooks::ShowStartStep)},
      {"StartStepEnsureAutoSkip", world(&TWorldHooks::StartStepEnsureAutoSkip)},
      {"StartStepPause", world(&TWorldHooks::StartStepPause)},
      {"ShowTutorial", world(&TWorldHooks::ShowTutorial)},
      {"OpenZoneMenu", world(&TWorldHooks::OpenZoneMenu)},
      {"OpenArmyMove", world(&TWorldHooks::OpenArmyMove)},
      {"OpenAttackPlan", world(&TWorldHooks::OpenAttackPlan)},
      {"ReconnectionTimer", world(&TWorldHooks::ReconnectionTimer)},
      {"SetGBModeView", zone(&TZoneWorldHooks::SetGBModeView)},
      {"IncrementEventNotifyCount", zone(&TZoneWorldHooks::IncrementEventNotifyCount)},
      {"DecrementEventNotifyCount", zone(&TZoneWorldHooks::DecrementEventNotifyCount)},
      {"ShowTwoFractionMessage", zone(&TZoneWorldHooks::ShowTwoFractionMessage)},
      {"OnLoadSave", [] { return static_cast<bool>(TWindow_End::OnLoadSave); }},
      {"OnShowInvasion", [] { return static_cast<bool>(TWindow_Event::OnShowInvasion); }},
      {"OnShowStock", [] { return Form_Rating && Form_Rating->OnShowStock; }},
      {"OnOpenZoneScreen", [] { return Form_Report && Form_Report->OnOpenZoneScreen; }},
      {"OnConnectTo", [] { return fMain && fMain->OnConnectTo; }},
  };
  // The count of each list of openers names a new opener here, or the build fails.
  static constexpr std::array<const char*, kWorldOpenerCount> kWorldOpeners{
      "woOptions",  "woStock",    "woUpgrades", "woReport", "woRatings",         "woAmmoUp",       "woMoreInfo",
      "woTutorial", "woChat",     "woPlayersStatusList",    "woJudge",           "woNotifications", "woLog"};
  for (std::size_t i = 0; i < kWorldOpeners.size(); ++i)
    hooks.push_back({std::string("TWorldOpener::") + kWorldOpeners[i],
                     [i] { return Form_World && Form_World->HasOpener(static_cast<TWorldOpener>(i)); }});
  static constexpr std::array<const char*, kZoneMenuOpenerCount> kZoneMenuOpeners{
      "zmoDiplomacy", "zmoSelectTrader", "zmoOtherTrader", "zmoBuildings", "zmoBuyUnits"};
  for (std::size_t i = 0; i < kZoneMenuOpeners.size(); ++i)
    hooks.push_back({std::string("TZoneMenuOpener::") + kZoneMenuOpeners[i],
                     [i] { return static_cast<bool>(ZoneMenuOpener(static_cast<TZoneMenuOpener>(i))); }});
  return hooks;
}

// The text of every header under AFolder.
std::vector<std::string> HeadersOf(const fs::path& AFolder) {
  std::vector<std::string> headers;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(AFolder)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream file(entry.path());
    std::ostringstream text;
    text << file.rdbuf();
    headers.push_back(text.str());
  }
  return headers;
}

// The aliases AHeaders declare for a std::function, directly or through another such alias
// ("using TProc = std::function<void()>;", "using TOpen = TProc;").
std::set<std::string> FunctionAliases(const std::vector<std::string>& AHeaders) {
  static const std::regex alias(R"(using\s+(\w+)\s*=\s*([^;]+);)");
  std::vector<std::pair<std::string, std::string>> declared;
  for (const std::string& header : AHeaders)
    for (std::sregex_iterator it(header.begin(), header.end(), alias), end; it != end; ++it)
      declared.emplace_back((*it)[1], (*it)[2]);
  static const std::regex function(R"(^\s*std::function\s*<)");
  static const std::regex other(R"(^\s*(?:typename\s+)?(?:::)?(?:\w+::)*(\w+)\s*$)");
  std::set<std::string> aliases;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [name, type] : declared) {
      std::smatch named;
      if (aliases.contains(name) || !(std::regex_search(type, function) ||
                                      (std::regex_match(type, named, other) && aliases.contains(named[1]))))
        continue;
      aliases.insert(name);
      grew = true;
    }
  }
  return aliases;
}

// A class's own state: F and a capital ("FOnClose", not "First").
bool OwnState(const std::string& AName) { return AName.size() > 1 && AName[0] == 'F' && std::isupper(AName[1]); }

// The function members AHeader declares, as std::function or as one of AAliases, with or
// without an initialiser, one or several to a declaration; a class's own state (named F...),
// parameters and functions are left out.
std::set<std::string> FunctionMembers(const std::string& AHeader, const std::set<std::string>& AAliases) {
  std::string types = R"(std::function\s*<[^;{}]*>)";
  for (const std::string& alias : AAliases) types += R"(|(?:\w+::)*)" + alias;
  // A declaration starts a statement and its names end it or an initialiser begins.
  const std::regex member(R"((?:^|[\n;{}])\s*(?:(?:static|inline|mutable)\s+)*(?:)" + types +
                          R"()\s+(\w+(?:\s*,\s*\w+)*)(?=\s*[;={]))");
  static const std::regex name(R"(\w+)");
  std::set<std::string> names;
  for (std::sregex_iterator it(AHeader.begin(), AHeader.end(), member), end; it != end; ++it) {
    const std::string list = (*it)[1];
    for (std::sregex_iterator one(list.begin(), list.end(), name); one != end; ++one)
      if (const std::string found = one->str(); !OwnState(found)) names.insert(found);
  }
  return names;
}

// The function members the headers of the screens and windows declare: each is a hook some
// other screen fills.
std::set<std::string> DeclaredFunctionMembers() {
  std::vector<std::string> everything;
  for (const char* folder : {"core", "platform", "services", "FileManagerUtils", "audio", "SharedGame", "UnitsGameLogic",
                             "network", "CustomGraphicVCL", "OpenGLTools", "UnitsWindow", "UnitsForm", "program"})
    for (std::string& header : HeadersOf(SourceDir() / folder)) everything.push_back(std::move(header));
  const std::set<std::string> aliases = FunctionAliases(everything);
  std::set<std::string> names;
  for (const char* folder : {"UnitsWindow", "UnitsForm"})
    for (const std::string& header : HeadersOf(SourceDir() / folder)) names.merge(FunctionMembers(header, aliases));
  return names;
}

TEST(WiringHookParser, FindsAFunctionMemberHoweverItIsDeclared) {
  const std::set<std::string> aliases = FunctionAliases({
      "using TProc = std::function<void()>;\n",
      "class TWindow {\n  using TOpen = TProc;\n  using TCount = int;\n  using TNamed = ::TProc;\n};\n",
  });
  EXPECT_EQ(aliases, (std::set<std::string>{"TNamed", "TOpen", "TProc"}));
  struct TCase {
    std::string Declaration;
    std::set<std::string> Hooks;
  };
  const std::vector<TCase> cases = {
      {"  std::function<void()> Plain;", {"Plain"}},
      {"  std::function<void()> Empty = nullptr;", {"Empty"}},
      {"  std::function<void()> Braced{};", {"Braced"}},
      {"  TProc Aliased;", {"Aliased"}},
      {"  TOpen AliasOfAlias;", {"AliasOfAlias"}},
      {"  TWindow::TOpen Qualified;", {"Qualified"}},
      {"  static inline TProc Shared = {};", {"Shared"}},
      {"  std::function<void(int AFrom,\n                     int ATo)>\n      Wrapped;", {"Wrapped"}},
      {"  std::function<void()> First, Second;", {"First", "Second"}},
      {"public:\n  TProc AfterLabel;", {"AfterLabel"}},
      {"struct THooks { TProc InBraces; };", {"InBraces"}},
      {"  TCount Number;", {}},
      {"  TProc FOwnState;", {}},
      {"  TProc Finished;", {"Finished"}},
      {"  void Install(TProc AProc = {});", {}},
      {"  TProc Make();", {}},
      {"  const TProc& Current() const;", {}},
      {"  // TProc Commented;", {}},
      {"  std::vector<TProc> Many;", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(FunctionMembers(c.Declaration + "\n", aliases), c.Hooks) << c.Declaration;
}

class WiringPilotTest : public TGamePilotFixture {};

TEST_F(WiringPilotTest, EveryHookOpenerAndCallbackTheScreensDeclareIsInstalled) {
  const std::vector<THook> hooks = DeclaredHooks();
  std::set<std::string> listed;
  for (const THook& hook : hooks) listed.insert(hook.Member);
  const std::set<std::string> declared = DeclaredFunctionMembers();
  ASSERT_FALSE(declared.empty());
  for (const std::string& name : declared) EXPECT_TRUE(listed.contains(name)) << name << " is not in the table";

  std::vector<std::string> missing;
  bool checked = false;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("look at every hook", [&] {
        checked = true;
        for (const THook& hook : hooks)
          if (!hook.Installed()) missing.push_back(hook.Member);
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_TRUE(checked);
  EXPECT_EQ(missing, std::vector<std::string>{}) << "installed by no screen";
}

TEST_F(WiringPilotTest, ASpectatorSwitchesToTheExtendedViewAndSeesZoneDetailsAndOtherStocks) {
  for (const char* name : {"spectator-zone-plain.png", "spectator-zone-extended.png", "spectator-rating.png"})
    fs::remove(Shot(name));
  // What the zone menu of the zone in the middle of the map shows: its mutants' activity and
  // whether it offers the buildings.
  struct TZoneView {
    std::string Mutants;
    bool Buildings = false;
  };
  TZoneView plain, extended;
  TPilot pilot;
  const auto look = [&pilot](const std::string& AView, TZoneView& AShown) {
    pilot.Click("Form_World.oglWorldMap")
        .WaitFor("the zone menu of the " + AView + " view", TPilot::DialogIsCurrent("Form_ZonaMenu"))
        .Do("read the " + AView + " view", [&AShown] {
          AShown = {Form_ZonaMenu->L_Active_Mutants_Count->Caption(), Form_ZonaMenu->BTN_Buildings->Showing()};
        })
        .Screenshot(Shot(("spectator-zone-" + AView + ".png").c_str()))
        .Click("Form_ZonaMenu.BTN_Back")
        .WaitFor("back on the map from the " + AView + " view", TPilot::DialogIsCurrent("Form_World"));
  };
  // The tutorial's scenario has two fractions: the entries after them are the random one and
  // the spectator.
  ChooseGameFromTheMenu(pilot, "Camp_5", "Logo_Group3")
      .WaitFor("the tutorial opens at the first turn", TPilot::DialogIsCurrent("Form_Tutorial"))
      .Click("Form_Tutorial.BTN_Back")
      .WaitFor("the spectator's map, the first day's news closed", [] {
        return !DismissNews() && TPilot::DialogIsCurrent("Form_World")() && WorldShown()() &&
               Form_World->MBTN_Judge->Showing();
      });
  look("plain", plain);
  pilot.Click("Form_World.MBTN_Judge");
  look("extended", extended);
  pilot.Click("Form_World.MBTN_Ratings")
      .WaitFor("the rating offers each fraction's stock", TPilot::ControlVisible("Form_Rating.cgcbRatingList.BTN_Show0"))
      .Screenshot(Shot("spectator-rating.png"))
      .Click("Form_Rating.cgcbRatingList.BTN_Show0")
      .WaitFor("a fraction's stock", TPilot::DialogIsCurrent("Form_Sklad"))
      .Screenshot(Shot("spectator-stock.png"))
      .Key(VK_ESCAPE)
      .WaitFor("the rating again", TPilot::DialogIsCurrent("Form_Rating"))
      .Key(VK_ESCAPE)
      .WaitFor("the map at last", TPilot::DialogIsCurrent("Form_World"))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_EQ(plain.Mutants, "?");
  EXPECT_FALSE(plain.Buildings);
  EXPECT_NE(extended.Mutants, "?");
  EXPECT_FALSE(extended.Mutants.empty());
  EXPECT_TRUE(extended.Buildings);
  ExpectDrawnScreens({"spectator-zone-plain.png", "spectator-zone-extended.png", "spectator-rating.png"});
}

// vurnbasin's swarm comes on the eighth day to zone 10, which the mutants hold at the start: the
// wardens are given it with a garrison that keeps it theirs until then, so the swarm is theirs to
// meet.
class InvasionPilotTest : public WiringPilotTest {
protected:
  InvasionPilotTest() {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini",
                      "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=700\r\nEventsAnimations=0\r\n"
                      "BattlesAnimations=0\r\n");
  }
};

TEST_F(InvasionPilotTest, AnInvasionOfTheStoryShowsItsBattleAfterItsWindow) {
  for (const char* name : {"invasion.png", "invasion-battle.png", "invasion-end.png"}) fs::remove(Shot(name));
  std::string swarmTitle, zoneTitle, invasionText, battleZone, battleType;
  bool swarmShown = false, battleShown = false, ended = false;
  TTurnPlayer player([&](const std::string& AWindow) {
    if (AWindow == "Window_Event" && Window_Event->L_Event_Title->Caption() == swarmTitle)
      swarmShown = TPilot::SaveScreenshot(Shot("invasion.png"));
    // The battle right after the swarm's window is the swarm's.
    if (AWindow == "Form_AtackResult" && swarmShown && !battleShown)
      battleShown = TPilot::SaveScreenshot(Shot("invasion-battle.png"));
    if (AWindow == "Form_AtackEnd" && battleShown && !ended) {
      battleZone = Form_AtackEnd->L_Zona_Name->Caption();
      battleType = Form_AtackEnd->L_TypeAtack->Caption();
      ended = TPilot::SaveScreenshot(Shot("invasion-end.png"));
    }
  });
  // A bound against a hang: under the sanitizers on two cores the eight days take minutes.
  TPilot pilot(std::chrono::seconds(900));
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  pilot.Do("the wardens hold zone 10", [&] {
         TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
         TZoneData& zone = *TGameEngine::Game()->GetZoneData(10);
         zone.SetOwner(&Player());
         zone.SetMutants({});
         zone.SetActiveMutantsPercent(0);
         zone.SetTroops({40, 20, 10, 5});
         zoneTitle = zone.ZoneInfo().Title();
         invasionText = GetTextFromFile("[Form_AtackEnd].FT_23");
         for (const auto& info : TGameEngine::Scenario()->StoryEvents())
           if (info->Name() == "brood_swarm") swarmTitle = info->Title();
       })
      .WaitFor("the swarm's battle is over", [&] {
        if (ended && !TPilot::DialogIsCurrent("Form_AtackEnd")()) return true;
        if (swarmShown && !battleShown && PlayersTurn())
          throw std::runtime_error("the swarm's window closed without its battle");
        player.Pass();
        return false;
      })
      .WaitFor("back on the map", PlayersTurnPastTheNews())
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_FALSE(swarmTitle.empty());
  EXPECT_TRUE(swarmShown);
  EXPECT_NE(battleZone.find(zoneTitle), std::string::npos) << battleZone;
  EXPECT_EQ(battleType, invasionText);
  EXPECT_TRUE(player.Errors.empty()) << player.Errors.front();
  std::printf("vurnbasin: the swarm met after %d turns\n", player.Turns);
  ExpectDrawnScreens({"invasion.png", "invasion-battle.png", "invasion-end.png"});
}

}  // namespace WiringPilotTest
