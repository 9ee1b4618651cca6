// The program's screens in their creation order, and the main window's start-up steps.
#include "program/ProgramScreens.h"

#include "CustomGraphicVCL/CGControls.h"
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
#include "UnitsForm/Lobby/MultiPlayerType.h"
#include "UnitsForm/Lobby/MultiplayerSettings.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/Lobby/ServerInfo.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Menu/Campaigns.h"
#include "UnitsForm/Menu/Scenarios.h"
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
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/WindowMode.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "platform/MessageLoop.h"

namespace {

// Holds no state: each step goes to a free function or to a screen's global, which that screen's
// factory fills. The steps up to Run therefore need the screens to exist, and RunInterface calls
// them only after its creation loop. DoFreeContext, HandleException and HandOverLink test fMain
// first, since the context is also released when start-up fails early.
class TMainWindowStartup : public IMainWindowStartup {
public:
  // The leading :: picks the free function of the same name; without it the method would call
  // itself without end. The next method needs it for the same reason.
  void InterfaceScaling() override { ::InterfaceScaling(); }
  void LoadingWorldFormSize() override { ::LoadingWorldFormSize(); }
  // Form_World is used without a check, so this step must stay behind the creation loop. The world
  // screen is only the sixth one made, which is why it is raised in a step of its own once the
  // later screens exist.
  void BringWorldToFront() override { Form_World->BringToFront(); }
  // Whatever this throws, RunInterface wraps in an exception carrying kNoResourcesMessage, with
  // the first error kept inside it.
  void MainMenuInicialization() override { Form_MainMenu->Inicialization(); }
  void InitMainMenu() override { fMain->InitMainMenu(Form_MainMenu); }
  void Run() override {
    // Clears the end state before the window is shown. In the reverse order, a request to end made
    // while FormShow runs would be wiped out before the loop could see it.
    TMessageLoop::ResetTerminated();
    fMain->FormShow();
    TMessageLoop::Run();
    // Reached only when the loop returns normally. An exception from the loop skips it and goes to
    // RunInterface, which passes it to HandleException and then carries on with the release of the
    // lobby, the links and the context.
    fMain->FormHide();
  }
  void DoFreeContext() override {
    // RunInterface calls this both after the loop and when start-up fails. If the very first
    // factory throws, there may be no main window yet, and the test turns the call into nothing,
    // so the start-up error is the one that gets reported.
    if (fMain) fMain->cgsMainScene->DoFreeContext();
  }
  void HandleException(std::exception_ptr AError) override {
    // RunInterface brings errors here from the loop, from freeing the lobby and from
    // DoFreeContext. An error handled here goes no further, so ProgramBody still returns
    // kExitSuccess; without a main window the error is dropped.
    if (fMain) fMain->AppEventsException(std::move(AError));
  }
  void HandOverLink(const std::string& ALink) override {
    // The link arrives on the socket's thread, but ListenForLinks queues this call for the main
    // thread, so the window may be touched here. Calls still queued when the loop has ended are
    // removed before the context is freed.
    if (fMain) fMain->HandOverLink(ALink);
  }
};

// Takes a plain function pointer, so only lambdas without captures fit; everything a factory needs
// must come from AOwner or from globals. The name labels the trace line: "fMain" gives "create
// fMain".
TScreenFactory Screen(const char* AName, void (*ACreate)(TComponent*)) { return {AName, ACreate}; }

}  // namespace

// Runs as the initialiser of "TVX", the last entry of the module list, so the events registered by
// earlier modules are already in place. No screen is made here: the factories are only stored, and
// RunInterface calls them in this order from the program body. In a run with the headless modules
// this is not called, and RunInterface returns at once because there is no main window.
void RegisterProgramScreens() {
  // The display classes of the events the world screen's windows show.
  RegisterWorldEventDisplays();
  RegisterGameEndDisplay();
  // Has to precede every RegisterScreen call, as both registration methods assert that order. The
  // list takes ownership of the steps object, which RunInterface uses through a bare pointer until
  // the interface has ended.
  TProgramScreens::RegisterMainWindow(Screen("fMain", [](TComponent* AOwner) { CreateMainWindow(AOwner); }),
                                      std::make_unique<TMainWindowStartup>());
  TProgramScreens::RegisterScreen(Screen("Form_MainMenu", [](TComponent* AOwner) { CreateMainMenu(AOwner); }));
  // A place in the list decides when a screen is made. A factory that reads another screen's
  // global must come after that screen, because the globals of later screens are not filled yet.
  TProgramScreens::RegisterScreen(Screen("Form_Campanings", [](TComponent* AOwner) { CreateCampanings(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Scenarios", [](TComponent* AOwner) { CreateScenarios(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_Scenario_Settings", [](TComponent* AOwner) { CreateScenarioSettings(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_World", [](TComponent* AOwner) { CreateWorld(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_MultiplayerSettings", [](TComponent* AOwner) { CreateMultiplayerSettings(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_MultiPlayerType", [](TComponent* AOwner) { CreateMultiPlayerType(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_StartStep", [](TComponent* AOwner) { CreateStartStep(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Window_PlayersStatusList", [](TComponent* AOwner) { CreatePlayersStatusList(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Chat", [](TComponent* AOwner) { CreateChat(AOwner); }));
  // The options screens are not kept together: this one is made well before Window_Options and the
  // other options pages. The list follows creation order, not subject.
  TProgramScreens::RegisterScreen(Screen("Form_OptionsVideo", [](TComponent* AOwner) { CreateOptionsVideo(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Credits", [](TComponent* AOwner) { CreateCredits(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_Msg", [](TComponent* AOwner) { CreateWindowMsg(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_Dlg", [](TComponent* AOwner) { CreateWindowDlg(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_OtherProjects", [](TComponent* AOwner) { CreateOtherProjects(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_HelpProject", [](TComponent* AOwner) { CreateHelpProject(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_SavesList", [](TComponent* AOwner) { CreateSavesList(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("fErrorMsg", [](TComponent* AOwner) { CreateErrorMsg(AOwner); }));
  // If this factory threw, the loop would stop with 19 screens made and the later ones never
  // created. RunInterface would free the context and rethrow, and the screens already made would
  // go with the application, after the modules are finalised.
  TProgramScreens::RegisterScreen(
      Screen("Window_LoadingScreen", [](TComponent* AOwner) { CreateLoadingScreen(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_Options", [](TComponent* AOwner) { CreateWindowOptions(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_OptionsSound", [](TComponent* AOwner) { CreateOptionsSound(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_OptionsInterface", [](TComponent* AOwner) { CreateOptionsInterface(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_OptionsOther", [](TComponent* AOwner) { CreateOptionsOther(AOwner); }));
  // InitMainMenu can rely on this frame despite its late place, since that step runs after the
  // last factory.
  TProgramScreens::RegisterScreen(Screen("fBackground", [](TComponent* AOwner) { CreateBackground(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_Password", [](TComponent* AOwner) { CreatePasswordWindow(AOwner); }));
  // The fraction's screens, opened from the world screen's toolbar.
  TProgramScreens::RegisterScreen(Screen("Form_Tech", [](TComponent* AOwner) { CreateTech(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Report", [](TComponent* AOwner) { CreateReport(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Rating", [](TComponent* AOwner) { CreateRating(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_MoreInfo", [](TComponent* AOwner) { CreateMoreInfo(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Advisor", [](TComponent* AOwner) { CreateAdvisor(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Ideology", [](TComponent* AOwner) { CreateIdeology(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_FractionRules", [](TComponent* AOwner) { CreateFractionRules(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_AboutScenario", [](TComponent* AOwner) { CreateAboutScenario(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Tutorial", [](TComponent* AOwner) { CreateTutorial(AOwner); }));
  // The windows of a running game: world events, the end of the game, one fraction facing
  // another.
  TProgramScreens::RegisterScreen(Screen("Window_Event", [](TComponent* AOwner) { CreateWindowEvent(AOwner); }));
  // Like the rest of the list, this window is made once at start-up, not when a game needs it, so
  // an error in its factory keeps the program from starting.
  TProgramScreens::RegisterScreen(Screen("Window_End", [](TComponent* AOwner) { CreateWindowEnd(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_Dialog", [](TComponent* AOwner) { CreateWindowDialog(AOwner); }));
  // The zone menu and the screens of war and exploration it leads to.
  TProgramScreens::RegisterScreen(Screen("Form_ZonaMenu", [](TComponent* AOwner) { CreateZonaMenu(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_AtackPlan", [](TComponent* AOwner) { CreateAtackPlan(AOwner); }));
  // Only the screen is made here. The class that shows its event is installed by the module
  // "fAtackResult", and the army move, spying, artefact search and trader screens have modules of
  // their own too, so such a screen needs an entry in both lists.
  TProgramScreens::RegisterScreen(Screen("Form_AtackResult", [](TComponent* AOwner) { CreateAtackResult(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_AtackEnd", [](TComponent* AOwner) { CreateAtackEnd(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_ArmyMove", [](TComponent* AOwner) { CreateArmyMove(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Spy", [](TComponent* AOwner) { CreateSpy(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_SearchArts", [](TComponent* AOwner) { CreateSearchArts(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_KillMutants", [](TComponent* AOwner) { CreateKillMutants(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_PsyControl", [](TComponent* AOwner) { CreatePsyControl(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_LeaveZone", [](TComponent* AOwner) { CreateLeaveZone(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Rebase", [](TComponent* AOwner) { CreateRebase(AOwner); }));
  // The economy screens, opened from the zone menu, the toolbar, the rating and the report.
  TProgramScreens::RegisterScreen(Screen("Form_Buildings", [](TComponent* AOwner) { CreateBuildings(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_BuyUnits", [](TComponent* AOwner) { CreateBuyUnits(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Sklad", [](TComponent* AOwner) { CreateSklad(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Rearm", [](TComponent* AOwner) { CreateRearm(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_AmmoUp", [](TComponent* AOwner) { CreateAmmoUp(AOwner); }));
  // The diplomacy events shown on this screen are set up by the module "fDiplomacy", which is
  // initialised before "TVX" and so before the screen exists.
  TProgramScreens::RegisterScreen(Screen("Form_Diplomacy", [](TComponent* AOwner) { CreateDiplomacy(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Window_DiplomacyMoney", [](TComponent* AOwner) { CreateDiplomacyMoney(AOwner); }));
  TProgramScreens::RegisterScreen(
      Screen("Form_SelectTrader", [](TComponent* AOwner) { CreateSelectTrader(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Form_Market", [](TComponent* AOwner) { CreateMarket(AOwner); }));
  TProgramScreens::RegisterScreen(Screen("Window_Trading", [](TComponent* AOwner) { CreateTrading(AOwner); }));
  // The last screen made.
  TProgramScreens::RegisterScreen(Screen("Window_ServerInfo", [](TComponent* AOwner) { CreateServerInfo(AOwner); }));
}
