/*
 * Runs a single-player game to the player's first turn and gives tests a way to act inside modal
 * windows. BeginGame comes first: the accessors reach the lobby and game through TGameEngine and
 * dereference what they find. Reads of the player take the lobby's read lock, and Change takes its
 * write lock. Because a modal window blocks its caller, WhenShown queues its action before the
 * window opens, and a later pass of the loop runs it. AcrossTheButtonBar stands apart, measuring a
 * screen's control tree without touching the game.
 */
#include "tests/UnitsForm/Fraction/FractionFixture.h"

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "UnitsForm/Fraction/FractionScreen.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/Lobby.h"
#include "tests/support/game/LocalGame.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "services/Global.h"

std::string Text(const std::string& AKey) { return GetTextFromFile(AKey); }

TFractionScreensTest::TFractionScreensTest() {
  CreateScreens();
  fMain->InitMainMenu(Form_MainMenu);
  FontsReady();
}

TFractionScreensTest::~TFractionScreensTest() {
  // The lobby goes first and the pump follows while the base fixture still exists, since base
  // destructors run only after this body.
  TGameEngine::SetLobby(nullptr);
  Pump();
}

void TFractionScreensTest::BeginGame(const std::string& ACampaign, const std::string& AScenario,
                                     const std::string& AFraction) {
  // The start of the player's turn only frees the player's input: the world screen's own start
  // closes every window over it, the screens a test has opened included, whenever it comes.
  TGlobal::SetPlayerActivation([] {
    // Looked up when the hook runs, not captured: the hook is installed before the game starts,
    // and the destructor sets the lobby to null.
    if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->UnlockPlayer();
  });
  const std::int32_t index = BeginSinglePlayerGame(ACampaign, AScenario, AFraction);
  ASSERT_GE(index, 0) << AFraction;
  TLobbyBase* lobby = TGameEngine::Lobby();
  ASSERT_TRUE(PumpUntil([&] {
    // The world screen takes the game on the main thread, queued while the lobby's thread goes
    // on: a modal window the test opens before that would be open when it does.
    if (!fMain->GameFrame()) return false;
    // The order matters: a null Game() ends the check here, so the dereference below is reached
    // only with a game present.
    if (TGameEngine::GameLoading() || !TGameEngine::Game() || !lobby->IsGameStarted()) return false;
    // Held over both reads below, so the current fraction and the active player come from the same
    // state of the game.
    TLobbyReadLock lock(*lobby);
    return TGameEngine::Game()->CurrentFraction() == index && lobby->ActivePlayerIndex() == 0;
  })) << "the game did not begin";
  // The world screen's start of the turn lets the player act.
  lobby->UnlockPlayer();
  // Without the world screen nobody closes the loading window.
  if (fMain->CurrentDialogIs(Window_LoadingScreen)) Window_LoadingScreen->Close();
  ASSERT_EQ(Player().Identificator(), AFraction);
}

TLobbyBase& TFractionScreensTest::Lobby() { return *TGameEngine::Lobby(); }

TGameData& TFractionScreensTest::Game() { return TGameEngine::RunningGame(); }

TFractionData& TFractionScreensTest::Player() {
  // Released on return, so the reference outlives the lock. Tests also call this inside Change,
  // where the same thread already holds the write lock.
  TLobbyReadLock lock(Lobby());
  return *Lobby().GetActivePlayer();
}

TFractionData& TFractionScreensTest::Fraction(const std::string& AName) { return *Game().GetFractionByName(AName); }

void TFractionScreensTest::Change(const std::function<void()>& AChange) {
  TLobbyWriteLock lock(Lobby(), "test");
  AChange();
}

void TFractionScreensTest::WhenShown(const TControl* AFrame, std::function<void()> AAction) {
  // The action sits behind a shared pointer so that each rescheduled pass refers to the same one.
  // With 1000 retries left the dialog is looked for at up to 1001 passes, then the wait ends
  // silently.
  WhenShownPass(AFrame, std::make_shared<std::function<void()>>(std::move(AAction)), 1000);
}

void TFractionScreensTest::WhenShownPass(const TControl* AFrame, std::shared_ptr<std::function<void()>> AAction,
                                         int ALeft) {
  AtNextPass([this, AFrame, AAction, ALeft] {
    // The branch that runs the action does not schedule another pass, so it runs at most once.
    if (fMain->CurrentDialogIs(AFrame))
      (*AAction)();
    else if (ALeft > 0)
      WhenShownPass(AFrame, AAction, ALeft - 1);
  });
}

void TFractionScreensTest::AnswerConfirmation(bool AConfirm) {
  WhenShown(Window_Dlg, [AConfirm] {
    if (AConfirm)
      Window_Dlg->BTN_NextClick(nullptr);
    else
      Window_Dlg->BTN_BackClick(nullptr);
  });
}

std::string TFractionScreensTest::MessageOf(const std::function<void()>& AAction) {
  // Shared with the queued lambda, which may still be waiting after this method returns if no
  // message appeared; a plain local would be gone by then.
  auto text = std::make_shared<std::string>();
  WhenShown(Window_Msg, [text] {
    *text = Window_Msg->L_Text->Caption();
    Window_Msg->BTN_NextClick(nullptr);
  });
  AAction();
  return *text;
}

namespace fractionfixture {

// The top and bottom of AControl in scene coordinates.
std::pair<std::int32_t, std::int32_t> Span(const TControl& AControl) {
  TRect rect;
  if (const auto* leaf = dynamic_cast<const TCGControl*>(&AControl))
    rect = leaf->GetClientRectWithOffset();
  else if (const auto* container = dynamic_cast<const TCGWinControl*>(&AControl))
    rect = container->GetClientRectWithOffset();
  return {rect.Top, rect.Bottom};
}

void CollectAcross(const TWinControl& AContainer, std::int32_t ABar, std::vector<std::string>& AAcross) {
  // Returns whether the control is visible, not whether it crosses: a visible container that
  // misses the bar is still searched, while a hidden one is skipped with all it holds.
  const auto check = [&](const TControl& AControl) {
    if (!AControl.Visible()) return false;
    const auto [top, bottom] = Span(AControl);
    // Both comparisons are strict, so touching is not crossing: with the bar at 500, a control
    // from 480 to 500 is left out and one from 480 to 501 is listed.
    if (top < ABar && bottom > ABar) AAcross.push_back(AControl.Name());
    return true;
  };
  for (const TControl* leaf : AContainer.LeafControls()) check(*leaf);
  for (const TWinControl* child : AContainer.WinControls())
    if (check(*child) && !dynamic_cast<const TCGScrollBox*>(child)) CollectAcross(*child, ABar, AAcross);
}

}  // namespace fractionfixture

std::vector<std::string> TFractionScreensTest::AcrossTheButtonBar(const TWinControl& AScreen) {
  const auto [top, bottom] = fractionfixture::Span(AScreen);
  // Scales the design position to the screen's present height, multiplying first in 64 bits so
  // that neither precision nor range is lost. If the bar stood at 600 of 800, a screen 400 high
  // would have it 400 * 600 / 800 = 300 below its top.
  const std::int32_t bar =
      top + static_cast<std::int32_t>(static_cast<std::int64_t>(bottom - top) * TFractionScreen::kButtonBarTop /
                                      TFractionScreen::kHeight);
  std::vector<std::string> across;
  fractionfixture::CollectAcross(AScreen, bar, across);
  return across;
}
