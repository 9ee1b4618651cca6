/*
 * Walks the program's screens by script and collects the texts and hints that each one shows,
 * filed by screen name in FShown. A tour begins the game its part needs, then runs the ways of
 * that part's stops in table order, and Go brings the program back to a known screen after each.
 * ReadTop, hooked into the passes of the message loop, reads whatever screen has come on top and
 * then runs the action that WhenRead left for it. Ways therefore register an action before they
 * open its screen, because a modal screen may hold the caller in its own loop until that action
 * closes it.
 */
#include "tests/UnitsForm/ScreenTour.h"

#include <algorithm>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/CommandLine.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/ArmyMove.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/AtackPlan.h"
#include "UnitsForm/Army/AtackResult.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyMoney.h"
#include "UnitsForm/Diplomacy/Market.h"
#include "UnitsForm/Diplomacy/SelectTrader.h"
#include "UnitsForm/Diplomacy/Trading.h"
#include "UnitsForm/Fraction/AboutScenario.h"
#include "UnitsForm/Fraction/Advisor.h"
#include "UnitsForm/Fraction/Ideology.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsForm/Fraction/Rating.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/Fraction/RulesForm.h"
#include "UnitsForm/Fraction/Tutorial.h"
#include "UnitsForm/Fraction/Upgrades.h"
#include "UnitsForm/Game/Chat.h"
#include "UnitsForm/Game/PlayersStatusList.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/ServerInfo.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Options/InGameMenu.h"
#include "UnitsForm/Options/OptionsInterface.h"
#include "UnitsForm/Options/OptionsOther.h"
#include "UnitsForm/Options/OptionsSound.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsForm/ProjectPages.h"
#include "UnitsForm/Saves/PasswordWindow.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsForm/WindowDialog.h"
#include "UnitsForm/Zone/AmmoUp.h"
#include "UnitsForm/Zone/Buildings.h"
#include "UnitsForm/Zone/BuyUnits.h"
#include "UnitsForm/Zone/KillMutants.h"
#include "UnitsForm/Zone/LeaveZone.h"
#include "UnitsForm/Zone/PsyControl.h"
#include "UnitsForm/Zone/Rearm.h"
#include "UnitsForm/Zone/Rebase.h"
#include "UnitsForm/Zone/SearchArts.h"
#include "UnitsForm/Zone/Sklad.h"
#include "UnitsForm/Zone/Spy.h"
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "network/LobbyMessages.h"
#include "platform/Input.h"
#include "tests/UnitsForm/ShownTexts.h"
#include "tests/network/FakePeer.h"

namespace screentour {

// The fraction of the game that has the turn, read under the lobby's lock.
TFractionData& Player() {
  // The lock covers the lookup and ends on return, so the reference is used without it. Callers
  // that write through it do so inside Change. There this read lock is taken by a thread that
  // already holds the write lock, so the lobby's locks have to nest within one thread.
  TLobbyReadLock lock(*TGameEngine::Lobby());
  return *TGameEngine::Lobby()->GetActivePlayer();
}

// Takes no lock and dereferences the lookup's result at once, so a game must be running and AName
// must be one of its fractions.
TFractionData& FractionNamed(const std::string& AName) { return *TGameEngine::RunningGame().GetFractionByName(AName); }

// AChange runs under the lobby's write lock, as the event thread changes the game.
void Change(const std::function<void()>& AChange) {
  TLobbyWriteLock lock(*TGameEngine::Lobby(), "tour");
  AChange();
}

// The scenario settings' logo of the fraction AIndex.
TCGButton* GroupLogo(std::int32_t AIndex) {
  // Index 0 gives "Logo_Group0". The result is null when no such component exists or when it is
  // not a button.
  return dynamic_cast<TCGButton*>(Form_Scenario_Settings->cgsbGroups->FindComponent("Logo_Group" + std::to_string(AIndex)));
}

// The program's screen of that name: the main window's scene for "fMain".
TControl* ScreenNamed(const std::string& AName) {
  // The main window goes by its scene, which is not among its own children, so it is answered
  // before the search. The search covers the scene's direct children by exact name and gives null
  // when none matches.
  if (AName == "fMain") return fMain->cgsMainScene;
  for (TWinControl* child : fMain->cgsMainScene->WinControls())
    if (child->Name() == AName) return child;
  return nullptr;
}

// The player may act on the world screen: nothing waits and the end of the turn is allowed.
bool PlayersTurnOnTheWorld() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // The order of the tests matters: PumpUntil polls this while a game is still starting, so a
  // missing lobby has to end the chain before anything is asked of it.
  return lobby && lobby->IsGameStarted() && !TGameEngine::GameLoading() && fMain->CurrentDialogIs(Form_World) &&
         !fMain->IsAwaiting() && Form_World->MBTN_Step->Enabled() && !lobby->IsReadOnly();
}

}  // namespace screentour

// The order of the stops is part of the script. A stop with a null way is read in passing by an
// earlier one: SinglePlayRoad opens Form_Campanings and goes through Form_Scenarios to
// Form_Scenario_Settings. Among the host's stops, Window_ServerInfo must come before
// Window_StartStep, whose way leaves the settings for the world screen.
const std::vector<TScreenTour::TStop>& TScreenTour::Stops() {
  using T = TScreenTour;
  // Built once, at the first call. The lambdas look up the form pointers when they run, so the
  // table itself does not need the forms to exist.
  static const std::vector<TStop> stops = {
      // ---- before a game, from the main menu ----
      {"fMain", tpMenu, [](T& AT) { AT.FLastRead = nullptr; }},
      {"Form_MainMenu", tpMenu, nullptr},
      {"fBackground", tpMenu, nullptr},
      {"Window_LoadingScreen", tpMenu, [](T&) { Window_LoadingScreen->Show(); }},
      {"Form_Campanings", tpMenu, [](T& AT) { AT.SinglePlayRoad(); }},
      {"Form_Scenarios", tpMenu, nullptr},
      {"Form_Scenario_Settings", tpMenu, nullptr},
      {"Form_MultiPlayerType", tpMenu,
       [](T& AT) {
         AT.OpenTypeScreen();
         // This pass lets the type screen be read before the click leads on to the next screen.
         AT.Pump();
         Form_MultiPlayerType->BTN_HotSeatClick(nullptr);
       }},
      {"Form_MultiplayerSettings", tpMenu, nullptr},
      {"fErrorMsg", tpMenu, [](T& AT) { AT.LostHost(); }},
      {"Form_OptionsVideo", tpMenu, [](T& AT) { AT.PressAndLeave(*Form_MainMenu->BTN_Options, Form_OptionsVideo); }},
      {"Form_OptionsSound", tpMenu, [](T& AT) { AT.ShowModally(Form_OptionsSound); }},
      {"Form_OptionsInterface", tpMenu, [](T& AT) { AT.ShowModally(Form_OptionsInterface); }},
      {"Form_OptionsOther", tpMenu, [](T& AT) { AT.ShowModally(Form_OptionsOther); }},
      {"Form_Credits", tpMenu, [](T& AT) { AT.PressAndLeave(*Form_MainMenu->BTN_Credits, Form_Credits); }},
      {"Form_OtherProjects", tpMenu, [](T& AT) { AT.PressAndLeave(*Form_MainMenu->BTN_MyOtherProjects, Form_OtherProjects); }},
      {"Form_HelpProject", tpMenu, [](T& AT) { AT.PressAndLeave(*Form_MainMenu->BTN_HelpProject, Form_HelpProject); }},
      {"Window_Password", tpMenu,
       [](T& AT) {
         AT.WhenRead(Window_Password, [] { Window_Password->BTN_CancelClick(nullptr); });
         Window_Password->GetNewPassword();
       }},
      // ---- a single player's game, from the world screen of the player's turn ----
      {"Form_World", tpGame, [](T& AT) { AT.FLastRead = nullptr; }},
      {"Window_Options", tpGame, [](T& AT) { AT.InGameMenuAndQuestion(); }},
      {"Window_Dlg", tpGame, nullptr},
      {"Window_SavesList", tpGame, [](T& AT) { AT.SaveAndItsMessage(); }},
      {"Window_Msg", tpGame, nullptr},
      {"Form_Tech", tpGame, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_Upgrades, Form_Tech); }},
      {"Form_Report", tpGame, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_Report, Form_Report); }},
      {"Form_Rating", tpGame, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_Ratings, Form_Rating); }},
      {"Form_MoreInfo", tpGame, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_MoreInfo, Form_MoreInfo); }},
      {"Form_Advisor", tpGame, [](T& AT) { AT.ShowModally(Form_Advisor); }},
      {"Form_Ideology", tpGame, [](T& AT) { AT.ShowModally(Form_Ideology); }},
      {"Form_FractionRules", tpGame, [](T& AT) { AT.ShowModally(Form_FractionRules); }},
      {"Form_AboutScenario", tpGame, [](T& AT) { AT.ShowModally(Form_AboutScenario); }},
      {"Form_Tutorial", tpGame, [](T& AT) { AT.ShowModally(Form_Tutorial); }},
      {"Window_Event", tpGame,
       [](T& AT) {
         AT.WhenRead(Window_Event, [] { Window_Event->BTN_NextClick(nullptr); });
         Window_Event->Inicialization();
         Window_Event->InicializationAchvement(1);
         Window_Event->ShowModal(false);
       }},
      {"Window_End", tpGame,
       [](T& AT) {
         AT.WhenRead(Window_End, [] { Leave(Window_End); });
         Window_End->Inicialization();
         Window_End->InicializationDynamicDepedenceObj(TGameEndReason::gerStep, TGameEndStatus::gesLose,
                                                       screentour::Player().FractionIndex());
         Window_End->ShowModal(true);
       }},
      {"Window_Dialog", tpGame, [](T& AT) { AT.DialogWindow(); }},
      {"Form_ZonaMenu", tpGame, [](T& AT) { AT.ShowAndLeave(Form_ZonaMenu, [] { Form_ZonaMenu->ShowZonaInfo(1); }); }},
      {"Form_ArmyMove", tpGame, [](T& AT) { AT.ShowAndLeave(Form_ArmyMove, [] { OpenArmyMove(2, 1, 1); }); }},
      {"Form_Spy", tpGame, [](T& AT) { AT.ShowAndLeave(Form_Spy, [] { Form_Spy->Show(10, true); }); }},
      {"Form_SearchArts", tpGame, [](T& AT) { AT.ShowAndLeave(Form_SearchArts, [] { Form_SearchArts->Show(2, true); }); }},
      {"Form_KillMutants", tpGame, [](T& AT) { AT.ShowAndLeave(Form_KillMutants, [] { Form_KillMutants->Show(2, true); }); }},
      {"Form_PsyControl", tpGame, [](T& AT) { AT.PsyControl(); }},
      {"Form_LeaveZone", tpGame, [](T& AT) { AT.ShowAndLeave(Form_LeaveZone, [] { Form_LeaveZone->Show(9, true); }); }},
      {"Form_Rebase", tpGame, [](T& AT) { AT.ShowAndLeave(Form_Rebase, [] { Form_Rebase->Show(2, true); }); }},
      {"Form_Buildings", tpGame,
       [](T& AT) {
         AT.ShowAndLeave(Form_Buildings, [] {
           Form_Buildings->Inicialization(TGameEngine::RunningGame().GetZoneData(1));
           Form_Buildings->ShowModal(true);
         });
       }},
      {"Form_BuyUnits", tpGame, [](T& AT) { AT.ShowAndLeave(Form_BuyUnits, [] { Form_BuyUnits->Show(1, true); }); }},
      {"Form_Sklad", tpGame, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_Stock, Form_Sklad); }},
      {"Form_Rearm", tpGame, [](T& AT) { AT.ShowModally(Form_Rearm); }},
      {"Form_AmmoUp", tpGame, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_AmmoUp, Form_AmmoUp); }},
      {"Form_Diplomacy", tpGame,
       [](T& AT) {
         AT.ShowAndLeave(Form_Diplomacy, [] {
           Form_Diplomacy->Inicialization();
           Form_Diplomacy->InicializationDynamicDependenceObj(&screentour::FractionNamed("drifters"));
           Form_Diplomacy->ShowModal(true);
         });
       }},
      {"Window_DiplomacyMoney", tpGame,
       [](T& AT) {
         AT.WhenRead(Window_DiplomacyMoney, [] { Window_DiplomacyMoney->BTN_BackClick(nullptr); });
         Window_DiplomacyMoney->ShowModal(true, screentour::FractionNamed("drifters").FractionIndex());
       }},
      {"Form_SelectTrader", tpGame, [](T& AT) { AT.Traders(); }},
      {"Form_Market", tpGame, nullptr},
      {"Window_Trading", tpGame, nullptr},
      {"Form_AtackPlan", tpGame, [](T& AT) { AT.Attack(); }},
      {"Form_AtackResult", tpGame, nullptr},
      {"Form_AtackEnd", tpGame, nullptr},
      // ---- a host's game, from the host's scenario settings, then its world screen ----
      {"Window_ServerInfo", tpHost,
       [](T& AT) {
         // A failed ASSERT leaves this lambda and nothing more; Tour sees it afterwards through
         // HasFatalFailure.
         ASSERT_TRUE(AT.PumpUntil([] { return Form_Scenario_Settings->BTN_ServerInfo->Visible(); }));
         AT.PressAndLeave(*Form_Scenario_Settings->BTN_ServerInfo, Window_ServerInfo);
       }},
      {"Window_StartStep", tpHost, [](T& AT) { AT.BeginHostsGame(); }},
      {"Form_Chat", tpHost, [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_Chat, Form_Chat); }},
      {"Window_PlayersStatusList", tpHost,
       [](T& AT) { AT.PressAndLeave(*Form_World->MBTN_PlayersStatusList, Window_PlayersStatusList); }},
  };
  return stops;
}

TScreenTour::TScreenTour(const std::string& AMoreSettings) : TMultiplayerTest(AMoreSettings) {
  // From here on the passes of the loop look at the top screen, so the ways themselves never call
  // Read.
  EveryPass([this] { return ReadTop(); });
}

TScreenTour::~TScreenTour() {
  // Actions still waiting belong to a way that is over; they must not press buttons while the game
  // is being stopped.
  FWhenRead.clear();
  if (TGameEngine::Lobby()) {
    bool stopped = false;
    TGameEngine::StopGame([&] { stopped = true; });
    // The callback writes to the local variable stopped, so the loop is pumped here until it has
    // run and the closing is over as well.
    PumpUntil([&] { return stopped && !TGameEngine::GameClosing(); });
  }
  // The peer is kept until the lobby has been stopped.
  FPeer.reset();
}

// Moves the test's tick counter instead of waiting: with Ticks at 1000 and DoubleClick at 500 the
// press comes at 1501, one tick past the interval.
void TScreenTour::Press(const TControl& AControl) {
  // Two presses at one place within the double-click time would make the second a double click.
  FPlatform.Ticks += FPlatform.DoubleClick + 1;
  PostClick(AControl);
}

// The error window goes before the dialogs, as it lies outside the list that LastDialog answers
// from. The result may be null when nothing is shown.
TControl* TScreenTour::Top() { return fMain->ErrorVisible() ? fErrorMsg : fMain->LastDialog(); }

// Returns true when an action ran in this pass, and false when there was no screen or nothing
// waited for it.
bool TScreenTour::ReadTop() {
  if (!fMain) return false;
  TControl* top = Top();
  if (!top) return false;
  // A screen is read when it comes on top, not again at each pass while it stays there. Setting
  // FLastRead to null forces a new reading, which the first stops of the menu and of the game rely
  // on.
  if (top != FLastRead) {
    FLastRead = top;
    Read(*top);
  }
  const auto found = FWhenRead.find(top);
  if (found == FWhenRead.end()) return false;
  // The action is moved out and erased before it runs. It may register a new action for the same
  // screen, or open a modal screen whose loop enters ReadTop again, and neither may meet the old
  // entry. An action therefore runs once per WhenRead.
  const std::function<void()> action = std::move(found->second);
  FWhenRead.erase(found);
  // What comes on top after the action is read again, the screen below included.
  FLastRead = nullptr;
  action();
  return true;
}

void TScreenTour::Read(const TControl& ATop) {
  const std::vector<std::string> drawn = DrawFrame();
  // Texts are added to those of earlier readings. The entry is made even when nothing was drawn,
  // so FShown.count(name) above zero means that the screen has been read; several waits below
  // depend on this.
  std::vector<std::string>& shown = FShown[ATop.Name()];
  shown.insert(shown.end(), drawn.begin(), drawn.end());
  // Hints come from the control and not from the drawn frame, so they are filed under the top
  // screen alone.
  for (std::string& hint : ShownHints(ATop)) shown.push_back(std::move(hint));
  // The main window draws every frame; the background lies under what it shows.
  std::vector<std::string>& scene = FShown["fMain"];
  // One drawn frame is filed under several names, so a text found under "fMain" or "fBackground"
  // may belong to the dialog above.
  scene.insert(scene.end(), drawn.begin(), drawn.end());
  if (fBackground->Showing()) {
    std::vector<std::string>& background = FShown["fBackground"];
    background.insert(background.end(), drawn.begin(), drawn.end());
  }
}

void TScreenTour::WhenRead(const TControl* AFrame, std::function<void()> AAction) {
  // One action waits per screen: a second call for the same frame replaces the first.
  FWhenRead[AFrame] = std::move(AAction);
}

// Closes a screen in the manner its kind needs. The error and loading windows are told apart by
// pointer first. A null frame or a control of another type is left as it is.
void TScreenTour::Leave(TControl* AFrame) {
  if (AFrame == fErrorMsg) {
    fMain->ErrorClose();
  } else if (AFrame == Window_LoadingScreen) {
    // TCGScreenFrame is asked before TCGFrame, so a control that is both is closed by its own
    // Close and not through the main window.
    Window_LoadingScreen->Close();
  } else if (auto* screen = dynamic_cast<TCGScreenFrame*>(AFrame)) {
    screen->Close();
  } else if (auto* frame = dynamic_cast<TCGFrame*>(AFrame)) {
    fMain->CloseDialog(frame);
  }
}

void TScreenTour::BackTo(const TControl* AFrame) {
  // The limit of 20 ends the loop when a screen refuses to close. With Window_Dlg over
  // Window_Options over Form_World, two rounds reach Form_World and the third test stops. The pump
  // after each Leave lets the closing take effect before Top is asked again.
  for (int left = 20; left > 0 && Top() && Top() != AFrame; --left) {
    Leave(Top());
    Pump();
  }
  // EXPECT and not ASSERT, so a wrong screen is recorded and the caller still runs its remaining
  // steps.
  EXPECT_EQ(Top(), AFrame) << "the tour came back to " << (AFrame ? AFrame->Name() : "nothing");
}

// Runs one way and restores the starting point of its part, even after an ASSERT failed inside the
// way, since that returns from the way alone.
void TScreenTour::Go(TPart APart, const std::function<void(TScreenTour&)>& AWay) {
  AWay(*this);
  // A screen shown without a loop of its own is read at the next pass.
  Pump();
  // An action whose screen never came would otherwise fire during a later stop.
  FWhenRead.clear();
  if (APart == tpMenu) {
    BackTo(Form_MainMenu);
    // A way from the menu may have made a lobby on the road to the settings. It is dropped once
    // the screens above the menu are closed, so the next stop starts without one.
    if (TGameEngine::Lobby()) {
      TGameEngine::SetLobby(nullptr);
      Pump();
    }
  } else {
    // A host's tour starts on the settings and moves to the world screen when its game begins, so
    // the place to return to depends on whether a game frame exists.
    BackTo(fMain->GameFrame() ? static_cast<TControl*>(Form_World) : Form_Scenario_Settings);
  }
}

void TScreenTour::RunWay(const TStop& AStop) {
  // Adds the stop's name to the failures reported below, as the ways share their helpers.
  SCOPED_TRACE(AStop.Screen);
  Go(AStop.Part, AStop.Way);
}

void TScreenTour::Tour(TPart APart) {
  if (APart == tpGame) BeginSinglePlayersGame();
  if (APart == tpHost) HostWithAPeer();
  // A fatal failure ends just the function it happened in, so it is asked for here and after each
  // way; the later stops would start from an unknown screen.
  if (HasFatalFailure()) return;
  for (const TStop& stop : Stops())
    if (stop.Part == APart && stop.Way) {
      RunWay(stop);
      if (HasFatalFailure()) return;
    }
}

// Runs one stop without preparing its game: the caller must already be at the starting point of
// the stop's part. The stop needs a way of its own, because Go calls it unchecked and an empty
// std::function throws.
void TScreenTour::Visit(const std::string& AScreen) {
  for (const TStop& stop : Stops())
    if (stop.Screen == AScreen) return RunWay(stop);
  ADD_FAILURE() << "no stop for " << AScreen;
}

void TScreenTour::BeginSinglePlayersGame() {
  OpenSettings("vurnbasin");
  const std::vector<std::string>& groups = TGameEngine::ScenarioSettings()->PlayerGroups();
  const auto wardens = std::find(groups.begin(), groups.end(), "wardens");
  ASSERT_NE(wardens, groups.end());
  // The logos are numbered in the order of PlayerGroups: were "wardens" the third name, its logo
  // would be Logo_Group2.
  Form_Scenario_Settings->Logo_GroupClick(screentour::GroupLogo(static_cast<std::int32_t>(wardens - groups.begin())));
  // The first turn shows the first day's news.
  WhenRead(Window_Event, [] { Window_Event->BTN_NextClick(nullptr); });
  Form_Scenario_Settings->BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil(screentour::PlayersTurnOnTheWorld)) << "the player's first turn did not come";
  // Confirms that the click on the logo took effect, since the later stops play as this fraction.
  ASSERT_EQ(screentour::Player().Identificator(), "wardens");
}

// Leaves the host's settings with two players: the host in slot 0 with fraction 0 and the peer in
// slot 1 with fraction 1. Each step waits until the lobby shows the one before, because the peer's
// records arrive through the network.
void TScreenTour::HostWithAPeer() {
  TLobbyIPHost& host = HostScenario("ferrocove");
  ASSERT_FALSE(host.ListenPorts().empty());
  FPeer = std::make_unique<TFakePeer>();
  FPeer->Connect(host.ListenPorts().front());
  FPeer->SendRecord(LOBBY_Connected, TLobbyConnected{"Peer", 0});
  const std::optional<TReceivedFrame> info = FPeer->WaitFor(LOBBY_Info);
  ASSERT_TRUE(info.has_value());
  // The peer learns its id from the host's answer and must name it when it asks for a fraction.
  const std::int64_t id = TLobbyInfo::Read(info->Payload).YourId;
  ASSERT_TRUE(PumpUntil([&] {
    // The lock is taken anew for each test and released between them, so it does not keep out the
    // writer whose change is awaited.
    TLobbyReadLock lock(host);
    return host.PlayersCount() == 2;
  }));
  FPeer->SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{id, 1});
  ASSERT_TRUE(PumpUntil([&] {
    TLobbyReadLock lock(host);
    return host.PlayerFraction(1) == 1;
  }));
  Form_Scenario_Settings->Logo_GroupClick(screentour::GroupLogo(0));
  ASSERT_TRUE(PumpUntil([&] {
    TLobbyReadLock lock(host);
    return host.PlayerFraction(0) == 0;
  }));
}

void TScreenTour::BeginHostsGame() {
  // Every slot is a player here, so each turn begins with its window.
  WhenRead(Window_StartStep, [] { Window_StartStep->BTN_NextClick(nullptr); });
  WhenRead(Window_Event, [] { Window_Event->BTN_NextClick(nullptr); });
  Form_Scenario_Settings->BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil(screentour::PlayersTurnOnTheWorld)) << "the host's first turn did not come";
}

// ---- the longer ways ----

void TScreenTour::ShowAndLeave(TControl* AScreen, const std::function<void()>& AShow) {
  // The lambda keeps its own copy of the pointer, as it may run after this function has returned.
  WhenRead(AScreen, [AScreen] { Leave(AScreen); });
  AShow();
}

void TScreenTour::PressAndLeave(const TControl& AButton, TControl* AScreen) {
  // The screen opens when the press is handled, which may be in the pump that Go makes after the
  // way.
  WhenRead(AScreen, [AScreen] { Leave(AScreen); });
  Press(AButton);
}

void TScreenTour::SinglePlayRoad() {
  OpenCampaigns();
  // The pumps between the clicks are what get the campaign and scenario screens read; without them
  // the clicks could pass over a screen before its texts are collected.
  Pump();
  Form_Campanings->CampClick(Form_Campanings->Camp[0]);
  Pump();
  TCGButton* scenario = ScenarioButton("vurnbasin");
  ASSERT_NE(scenario, nullptr);
  Form_Scenarios->Scenario_Click(scenario);
  Pump();
  Form_Scenarios->BTN_NextClick(scenario);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
}

void TScreenTour::LostHost() {
  OpenTypeScreen();
  WhenRead(fErrorMsg, [] { fMain->ErrorClose(); });
  // The port was just found free, so with no host listening there the connection fails and the
  // error window comes.
  Form_MultiPlayerType->eHostAddress->SetText("127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  Form_MultiPlayerType->BTN_LocalClientClick(nullptr);
  // Both halves are needed: before the error comes the window is not visible either, and once it
  // is read it may still be open.
  ASSERT_TRUE(PumpUntil([this] { return FShown.count("fErrorMsg") > 0 && !fMain->ErrorVisible(); }));
}

void TScreenTour::InGameMenuAndQuestion() {
  WhenRead(Window_Options, [this] {
    // The question is answered with Back, so the session goes on and the following stops still
    // have their game.
    WhenRead(Window_Dlg, [] { Window_Dlg->BTN_BackClick(nullptr); });
    Window_Options->BTN_LeaveSessionClick(nullptr);
    Leave(Window_Options);
  });
  Press(*Form_World->MBTN_Options);
}

void TScreenTour::SaveAndItsMessage() {
  WhenRead(Window_Options, [this] {
    // The actions are nested because each screen is opened by the one before: menu, list of saves,
    // message.
    WhenRead(Window_SavesList, [this] {
      WhenRead(Window_Msg, [] { Window_Msg->BTN_NextClick(nullptr); });
      // LoadTheSave looks for this same name in the list.
      Window_SavesList->E_SaveName->SetText("tour");
      Window_SavesList->BTN_SaveClick(nullptr);
      // Saving may already have closed the list; Leave is called just when it is still the current
      // dialog. The menu below is treated alike.
      if (fMain->CurrentDialogIs(Window_SavesList)) Leave(Window_SavesList);
    });
    Window_Options->BTN_SaveClick(nullptr);
    if (fMain->CurrentDialogIs(Window_Options)) Leave(Window_Options);
  });
  Press(*Form_World->MBTN_Options);
}

void TScreenTour::DialogWindow() {
  WhenRead(Window_Dialog, [] { Leave(Window_Dialog); });
  Window_Dialog->Inicialization();
  {
    // Held while the two fractions are handed over and released before ShowModal, whose wait would
    // otherwise keep writers out of the lobby.
    TLobbyReadLock lock(*TGameEngine::Lobby());
    Window_Dialog->InicializationDynamicDepedenceObj(screentour::FractionNamed("drifters"), screentour::Player());
  }
  Window_Dialog->BTN_Next->SetVisible(true);
  Window_Dialog->ShowModal(false);
}

void TScreenTour::PsyControl() {
  // The psy installation stands in zone 5, which the player takes for this.
  screentour::Change([] { TGameEngine::RunningGame().GetZoneData(5)->SetOwner(&screentour::Player()); });
  ShowAndLeave(Form_PsyControl, [] {
    Form_PsyControl->Inicialization();
    Form_PsyControl->InicializationDynamicDependenceObj(5);
    Form_PsyControl->ShowModal(true);
  });
}

// Goes from the choice of a trader to the market, into the trading window and back to the market,
// reading the three screens in one way. Money, commands and scrap are set beforehand so that the
// trade can be opened.
void TScreenTour::Traders() {
  SelectTraderInitialize();
  screentour::Change([] {
    TFractionData& player = screentour::Player();
    player.SetResources(TFractionResources::frMoney, 1000);
    player.SetResources(TFractionResources::frCommands, 10);
    player.AddStock("scrap", 5);
  });
  const std::int32_t scrap = TGameEngine::RunningGame().Scenario().GetGoodsByName("scrap")->Index();
  WhenRead(Form_SelectTrader, [this, scrap] {
    WhenRead(Form_Market, [this, scrap] {
      WhenRead(Window_Trading, [this] {
        // The first action for the market was used up when it opened the trading window. The
        // market comes on top again after that window closes, and this second one leaves it.
        WhenRead(Form_Market, [] { Leave(Form_Market); });
        Leave(Window_Trading);
      });
      // The goods buttons are named by index, so the index of "scrap" is taken from the running
      // scenario and not written here as a number.
      Form_Market->PlayerGoodsClick(Form_Market->sbPlayerList->FindComponent("Goods_" + std::to_string(scrap)));
    });
    Form_SelectTrader->SelectedTrader("YourGroup", 1);
    if (fMain->CurrentDialogIs(Form_SelectTrader)) Leave(Form_SelectTrader);
  });
  Form_SelectTrader->Show(1);
}

void TScreenTour::Attack() {
  screentour::Change([] {
    screentour::Player().SetResources(TFractionResources::frSupplies, 1000);
    screentour::Player().SetResources(TFractionResources::frCommands, 20);
  });
  // The three screens follow one another, so their actions can be registered side by side; each
  // fires when its own screen comes.
  WhenRead(Form_AtackPlan, [] {
    Form_AtackPlan->BTN_Move_DownMouseDown(Form_AtackPlan->BTN_Move_Down_Unit[0], mbMiddle, {}, 0, 0);
    Form_AtackPlan->BTN_ConquestClick(nullptr);
  });
  WhenRead(Form_AtackResult, [] { Form_AtackResult->BTN_NextClick(nullptr); });
  WhenRead(Form_AtackEnd, [] { Form_AtackEnd->BTN_NextClick(nullptr); });
  OpenAtackPlan(2, 10, 1);
  // The way ends when the world screen is back and nothing is awaited, so the next stop does not
  // press buttons while the attack is still being worked out.
  ASSERT_TRUE(PumpUntil([] { return !fMain->IsAwaiting() && fMain->CurrentDialogIs(Form_World); }));
}

// ---- the messages ----

void TScreenTour::ExpectShown(const std::string& AScreen, const std::string& AText) {
  // AText may be any part of a shown text, and case counts. The lookup makes an empty entry for a
  // screen that was never read, so FShown.count gives 1 for it afterwards.
  const std::vector<std::string>& shown = FShown[AScreen];
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& AShown) { return AShown.find(AText) != std::string::npos; }))
      << AScreen << " showed no \"" << AText << "\"";
}

void TScreenTour::BadSteamAddress() {
  // The parameters are kept and put back after FormShow, as they are shared by the whole process
  // and would reach the tests that follow.
  const std::vector<std::string> params = CommandLineParams();
  std::vector<std::string> withLink = params;
  withLink.insert(withLink.end(), {"/connectToSteam", "127.0.0.1"});
  SetCommandLineParams(withLink);
  WhenRead(Window_Msg, [] { Window_Msg->BTN_NextClick(nullptr); });
  fMain->FormShow();
  SetCommandLineParams(params);
}

void TScreenTour::LinkDuringAGame() {
  // Back declines the link, and the wait below checks that the game is still there, with the world
  // screen as the current dialog.
  WhenRead(Window_Dlg, [] { Window_Dlg->BTN_BackClick(nullptr); });
  fMain->HandOverLink("qor://connect/AAAA");
  ASSERT_TRUE(PumpUntil([this] { return FShown.count("Window_Dlg") > 0 && fMain->CurrentDialogIs(Form_World); }));
}

void TScreenTour::TooLargeSum() {
  screentour::Change([] {
    screentour::Player().SetResources(TFractionResources::frMoney, 5000);
    screentour::Player().SetResources(TFractionResources::frCommands, 20);
    // The sum of 1000 sent below would make 2147484000, which is 353 above 2147483647, the largest
    // signed 32-bit number. The player's 5000 covers the sum, so the receiver's side is the one
    // that cannot take it.
    screentour::FractionNamed("drifters").SetResources(TFractionResources::frMoney, 2147483000);
  });
  WhenRead(Form_Diplomacy, [this] {
    WhenRead(Window_DiplomacyMoney, [] {
      Window_DiplomacyMoney->ValueMoney->SetValue(1000);
      Window_DiplomacyMoney->BTN_SendClick(nullptr);
    });
    // Registered before the click that leads to the sum, since the message can come while that
    // click is still being handled.
    WhenRead(Window_Msg, [] { Window_Msg->BTN_NextClick(nullptr); });
    Form_Diplomacy->BTN_Send_MoneyClick(nullptr);
    if (fMain->CurrentDialogIs(Form_Diplomacy)) Leave(Form_Diplomacy);
  });
  Form_Diplomacy->Inicialization();
  Form_Diplomacy->InicializationDynamicDependenceObj(&screentour::FractionNamed("drifters"));
  Form_Diplomacy->ShowModal(true);
}

void TScreenTour::LoadTheSave() {
  // Saving leaves an entry of the same name, which would satisfy the wait below before the load
  // had shown its message.
  FShown.erase("Window_Msg");
  WhenRead(Window_Options, [this] {
    WhenRead(Window_SavesList, [] {
      TCGListBox& list = *Window_SavesList->List_Saves;
      // The loop does not stop at a match, so with several entries named "tour" the last one is
      // selected.
      for (std::int32_t i = 0; i < list.Count(); ++i)
        if (list.Items().Get(i) == "tour") list.SetItemIndex(i);
      ASSERT_GE(list.ItemIndex(), 0) << "the save of the tour is listed";
      Window_SavesList->List_SavesDblClick(nullptr);
    });
    Window_Options->BTN_LoadClick(nullptr);
  });
  WhenRead(Window_Msg, [] { Window_Msg->BTN_NextClick(nullptr); });
  Press(*Form_World->MBTN_Options);
  // The message alone is not enough: the loaded game must also have given the turn to the player.
  ASSERT_TRUE(PumpUntil([this] { return FShown.count("Window_Msg") > 0 && screentour::PlayersTurnOnTheWorld(); }))
      << "the loaded game did not come";
}

// Needs the peer that HostWithAPeer made, still connected. The entry is erased first so that an
// earlier error is not taken for this one.
void TScreenTour::PeerLosesItsConnection() {
  FShown.erase("fErrorMsg");
  WhenRead(fErrorMsg, [] { fMain->ErrorClose(); });
  FPeer->Close();
  ASSERT_TRUE(PumpUntil([this] { return FShown.count("fErrorMsg") > 0 && !fMain->ErrorVisible(); }))
      << "the host was not told";
}

// Starts the host's game from its settings under a save data limit of 64, so the start ends in the
// error window.
void TScreenTour::TooLargeGame() {
  struct TLimit {
    TLimit() { SetSaveDataLimit(64); }
    // The destructor puts the usual limit back on every return, a failed ASSERT included. The
    // object lives to the end of the function, so the low limit also holds while PumpUntil runs.
    ~TLimit() { SetSaveDataLimit(MaxSaveDataSize); }
  } limit;
  FShown.erase("fErrorMsg");
  WhenRead(fErrorMsg, [] { fMain->ErrorClose(); });
  Form_Scenario_Settings->BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil([this] { return FShown.count("fErrorMsg") > 0 && !fMain->ErrorVisible(); }))
      << "the host was not told";
}
