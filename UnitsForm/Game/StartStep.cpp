/*
 * Opens a player's turn with the active fraction's emblem and name, and can count down to closing
 * itself. The world screen drives it through hooks set in CreateStartStep: ShowStartStep fills the
 * window and opens it, two more resume or pause the count. FTimeToClose holds the seconds left and
 * tAutoClose takes one off per tick; pausing stops the timer but keeps the seconds.
 * RestartTurnCountdowns and PauseTurnCountdowns are the entry for other windows and go through the
 * world screen when it is the game's frame.
 */
#include "UnitsForm/Game/StartStep.h"

#include <functional>
#include <string>
#include <utility>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "platform/Timers.h"

// The hooks test this before use; it is null before creation and after destruction.
TWindow_StartStep* Window_StartStep = nullptr;

namespace startstep {

constexpr std::int32_t kLogoSide = 150;

// Gives the label the window's width less 20 pixels on either side, 560 - 40 = 520, with wrapped
// and centred text.
TCGLabel* Centred(TCGLabel* ALabel, TCGFontGenerator* AFont, std::int32_t ATop, std::int32_t AHeight) {
  PlaceLabel(ALabel, AFont, 20, ATop, TWindow_StartStep::kWidth - 40, AHeight, clWhite);
  ALabel->SetAlignment(taCenter);
  ALabel->SetWordWrap(true);
  return ALabel;
}

}  // namespace startstep

TWindow_StartStep::TWindow_StartStep(TComponent* AOwner) : TCGScreenFrame(AOwner), tAutoClose(std::make_unique<TTimer>()) {
  tAutoClose->SetInterval(1000);
  tAutoClose->SetEnabled(false);
  tAutoClose->OnTimer = [this] { tAutoCloseTimer(); };
}

TWindow_StartStep::~TWindow_StartStep() {
  // Only the registered window may clear the hooks; another instance leaves them alone.
  if (Window_StartStep != this) return;
  Window_StartStep = nullptr;
  if (!Form_World) return;
  TWorldHooks& hooks = Form_World->Hooks();
  // The counterpart of CreateStartStep: the world screen outliving this window keeps no callbacks
  // to it.
  hooks.ShowStartStep = nullptr;
  hooks.StartStepEnsureAutoSkip = nullptr;
  hooks.StartStepPause = nullptr;
}

// The parts stack downwards from the logo, which spans 70 to 220: name at 228, text at 268, second
// text at 352, timer at 384. The button starts at 520 - 66 = 454.
void TWindow_StartStep::DesignLayout() {
  using namespace startstep;
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  L_Form = Centred(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgBig"), 20, 40);
  Logo_Group = Design<TCGImage>("Logo_Group", this);
  Logo_Group->SetBounds((kWidth - kLogoSide) / 2, 70, kLogoSide, kLogoSide);
  Logo_Group->SetStretch(true);
  Logo_Group->SetProportional(true);
  L_Group_Name = Centred(Design<TCGLabel>("L_Group_Name", this), DesignReference<TCGFontGenerator>("fMain.fgMain"),
                         70 + kLogoSide + 8, 34);
  L_Text = Centred(Design<TCGLabel>("L_Text", this), text, 70 + kLogoSide + 48, 80);
  L_Text2 = Centred(Design<TCGLabel>("L_Text2", this), text, 70 + kLogoSide + 132, 30);
  L_Timer = Centred(Design<TCGLabel>("L_Timer", this), DesignReference<TCGFontGenerator>("fMain.fgBig"),
                    70 + kLogoSide + 164, 36);
  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds((kWidth - 200) / 2, kHeight - 66, 200, 50);
  StyleButton(*BTN_Next, DesignReference<TCGFontGenerator>("fMain.fgBtns"));
  BTN_Next->OnClick = Handler(&TWindow_StartStep::BTN_NextClick);
  OnKeyUp = Handler(&TWindow_StartStep::CGFrameKeyUp);
}

void TWindow_StartStep::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TWindow_StartStep::InicializationStatic() {
  SetBackground(GetTexture(GetWayForStaticImg("StartStep-Fon"), {}, ":active:\\").Get());
  // The pointer over the button changes nothing.
  const TRef<TFloatBilboard> standard = GetImgForBTNEngine(false, "Standard");
  BTN_Next->SetDefaultPicture(standard.Get());
  BTN_Next->SetHoverPicture(standard.Get());
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  L_Form->SetCaption(GetTextFromFile("[Window_StartStep].Title"));
  L_Text->SetCaption(GetTextFromFile("[Window_StartStep].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Window_StartStep].Text2"));
}

// Takes what it needs from the lobby, then decides whether this turn start is timed. It runs at
// each opening, so it also replaces what the previous turn left behind.
void TWindow_StartStep::InicializationDynamic() {
  TLobbyBase& lobby = RunningLobby();
  std::string icon;
  std::string name;
  std::int32_t players = 0;
  {
    // Icon and name are copied into strings so that the fraction pointer is not used once the lock
    // is released.
    TLobbyReadLock lock(lobby);
    if (const TFractionData* fraction = lobby.GetActivePlayer()) {
      icon = fraction->Icon();
      name = fraction->Info().Name();
    }
    players = lobby.PlayersCount();
  }
  // Without an active player both strings stay empty, and the null picture removes the previous
  // player's emblem.
  Logo_Group->SetPicture(icon.empty() ? nullptr : GetTexture(icon, {}, ":active:\\").Get());
  L_Group_Name->SetCaption(name);
  // A result of zero means no countdown: the timer stays off, its two labels are hidden and the
  // window waits for Next.
  FTimeToClose = StartStepSeconds(players, lobby.StartTimer());
  const bool counting = FTimeToClose > 0;
  tAutoClose->SetEnabled(counting);
  L_Text2->SetVisible(counting);
  L_Timer->SetVisible(counting);
  if (counting) ShowTimer();
}

void TWindow_StartStep::ShowTimer() {
  L_Timer->SetCaption(FormatDataText(GetTextFromFile("[Window_StartStep].LT_1"), std::to_string(FTimeToClose)));
}

// Goes on from the seconds left when paused: stopped at 12, it resumes at 12. After Next, which
// zeroes the count, this cannot start the timer again.
void TWindow_StartStep::EnsureAutoSkipEnabled() { tAutoClose->SetEnabled(FTimeToClose > 0); }

void TWindow_StartStep::PauseAutoSkip() { tAutoClose->SetEnabled(false); }

// With 3 seconds set, the ticks show 2 and 1, and the third reaches zero and tries to close.
void TWindow_StartStep::tAutoCloseTimer() {
  // The test keeps the count at zero during the repeated tries instead of letting it go negative.
  if (FTimeToClose > 0) --FTimeToClose;
  if (FTimeToClose > 0) {
    ShowTimer();
    return;
  }
  // At zero the window closes as Next does, once nothing stands above it; until then it tries
  // again each second.
  if (fMain->CurrentDialogIs(this)) BTN_NextClick(this);
}

// Shared by the button, the Enter key and the timer.
void TWindow_StartStep::BTN_NextClick(TObject*) {
  PlayClickSound();
  tAutoClose->SetEnabled(false);
  // Zeroed before closing, so that a later EnsureAutoSkipEnabled finds nothing to count.
  FTimeToClose = 0;
  // Close is called only when this window is the current dialog, so one standing above it is not
  // disturbed.
  if (fMain->CurrentDialogIs(this)) Close();
}

void TWindow_StartStep::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN && TakesKeys()) BTN_NextClick(this);
}

namespace startstep {

// The world screen while it is the running game's base frame.
TForm_World* RunningWorld() { return fMain && Form_World && fMain->GameFrame() == Form_World ? Form_World : nullptr; }

}  // namespace startstep

// The world screen's countdown passes the call on to the window's through its hooks.
void RestartTurnCountdowns() {
  // Returns here because the world screen reaches the window through its own hook; the direct call
  // below serves when that screen is not the game's frame.
  if (TForm_World* world = startstep::RunningWorld()) return world->EnsureAutoSkipEnabled();
  if (Window_StartStep) Window_StartStep->EnsureAutoSkipEnabled();
}

// Chooses its target as RestartTurnCountdowns does, so a pause and the restart after it reach the
// same countdowns while the frame stays the same.
void PauseTurnCountdowns() {
  if (TForm_World* world = startstep::RunningWorld()) return world->PauseAutoSkip();
  if (Window_StartStep) Window_StartStep->PauseAutoSkip();
}

// Creates the window first, then sets the hooks, which are skipped when there is no world screen.
TWindow_StartStep* CreateStartStep(TComponent* AOwner) {
  CreateScreen(AOwner, Window_StartStep, "Window_StartStep");
  if (!Form_World) return Window_StartStep;
  // The world screen's turn flow opens the window when a player's turn begins in a game of
  // several slots, and runs or pauses its count with its own.
  TWorldHooks& hooks = Form_World->Hooks();
  // The window is filled before it is shown, so the new player's emblem and seconds are in place
  // when it appears. AOnClose is moved on to the dialog call, which takes over the callback.
  hooks.ShowStartStep = [](std::function<void()> AOnClose) {
    if (!Window_StartStep) return;
    Window_StartStep->Inicialization();
    fMain->ShowDialog(Window_StartStep, false, std::move(AOnClose));
  };
  // Captures nothing and looks the window up at call time, so it does no harm when the window is
  // gone.
  hooks.StartStepEnsureAutoSkip = [] {
    if (Window_StartStep) Window_StartStep->EnsureAutoSkipEnabled();
  };
  hooks.StartStepPause = [] {
    if (Window_StartStep) Window_StartStep->PauseAutoSkip();
  };
  return Window_StartStep;
}
