/*
 * Builds a six-button menu over the world screen and routes each button to the saves list, the
 * video options, the end of the game or the program's closing. CreateWindowOptions makes the
 * single instance and, if the world screen exists, gives it an opener and an "options open" query;
 * the destructor takes both back. Each opening runs through ShowFromWorld, which works out from
 * the lobby which buttons may show before the menu goes modal.
 */
#include "UnitsForm/Options/InGameMenu.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Options/OptionsGame.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"

TWindow_Options* Window_Options = nullptr;

namespace ingamemenu {

// Wide enough for the longest caption of the bundled languages on one line.
constexpr std::int32_t kButtonWidth = 240;
// Six buttons from top 100 at a pitch of 60 put the last one at 100 + 5 * 60 = 400, ending at 450
// within the frame's 500. The gap between two buttons is 10.
constexpr std::int32_t kButtonHeight = 50;
constexpr std::int32_t kFirstButtonTop = 100;
constexpr std::int32_t kButtonPitch = 60;

}  // namespace ingamemenu

TWindow_Options::~TWindow_Options() {
  // Only the instance the global points to undoes the registration; destroying another one must
  // not cut off the live menu.
  if (Window_Options != this) return;
  Window_Options = nullptr;
  // The world screen may be gone already, and its opener and hook with it. Otherwise both are
  // cleared, so that it keeps no callbacks for a destroyed menu.
  if (!Form_World) return;
  Form_World->SetOpener(TWorldOpener::woOptions, nullptr);
  Form_World->Hooks().OptionsOpen = nullptr;
}

void TWindow_Options::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = Design<TCGLabel>("L_Form", this);
  StyleLabel(*L_Form, DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), Bounds(0, 28, kWidth, 48), taCenter, clWhite);
  TCGFontGenerator* font = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  std::int32_t index = 0;
  const auto button = [&](const char* AName, void (TWindow_Options::*AClick)(TObject*)) {
    auto* b = Design<TCGButton>(AName, this);
    // index is captured by reference and grows with each call, so the order of the calls below is
    // the order on screen. Left is (500 - 240) / 2 = 130.
    b->SetBounds((kWidth - ingamemenu::kButtonWidth) / 2, ingamemenu::kFirstButtonTop + index++ * ingamemenu::kButtonPitch,
                 ingamemenu::kButtonWidth, ingamemenu::kButtonHeight);
    StyleButton(*b, font);
    b->OnClick = Handler(AClick);
    return b;
  };
  BTN_Load = button("BTN_Load", &TWindow_Options::BTN_LoadClick);
  BTN_Save = button("BTN_Save", &TWindow_Options::BTN_SaveClick);
  BTN_Options = button("BTN_Options", &TWindow_Options::BTN_OptionsClick);
  BTN_LeaveSession = button("BTN_LeaveSession", &TWindow_Options::BTN_LeaveSessionClick);
  BTN_LeaveGame = button("BTN_LeaveGame", &TWindow_Options::BTN_LeaveGameClick);
  BTN_Back = button("BTN_Back", &TWindow_Options::BTN_BackClick);
  OnKeyUp = Handler(&TWindow_Options::CGFrameKeyUp);
}

void TWindow_Options::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TWindow_Options::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "OptionsMini-Fon").Get());
  for (TCGButton* b : {BTN_Load, BTN_Save, BTN_Options, BTN_LeaveSession, BTN_LeaveGame, BTN_Back}) StandardButtonPictures(*b);
  BTN_Load->SetCaption(GetTextFromFile("[Buttons].BTN_LoadSave.Text"));
  BTN_Save->SetCaption(GetTextFromFile("[Buttons].BTN_Save.Text"));
  BTN_Options->SetCaption(GetTextFromFile("[Buttons].BTN_Options.Text"));
  BTN_LeaveSession->SetCaption(GetTextFromFile("[Buttons].BTN_MainMenu.Text"));
  BTN_LeaveGame->SetCaption(GetTextFromFile("[Buttons].BTN_Exit.Text"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
}

void TWindow_Options::InicializationDynamic() {
  InicializationWatcherMode();
  L_Form->SetCaption(GetTextFromFile("[Window_Options].TitleText"));
}

void TWindow_Options::InicializationWatcherMode() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // Two ways lead to true: a single-player game whose active player is a judge, while the
  // end-of-turn button is enabled; or an active player (index 0 or more) in a lobby that is not
  // read-only. The null test comes first, so no lobby gives false.
  const bool mayAct =
      lobby && ((lobby->GetIsSinglePlayer() && lobby->GetActivePlayerIsJudge() && WorldStepEnabled()) ||
                (lobby->ActivePlayerIndex() >= 0 && !lobby->IsReadOnly()));
  BTN_Save->SetVisible(mayAct);
  // mayAct is false without a lobby, so the && keeps the null pointer from being used.
  BTN_Load->SetVisible(mayAct && lobby->IsLocalGame());
}

void TWindow_Options::ShowFromWorld() {
  BTN_Save->SetVisible(true);
  // Runs before ShowModal so that captions and visibility fit the lobby of this moment, not that
  // of an earlier opening.
  Inicialization();
  BTN_LeaveSession->SetVisible(true);
  BTN_LeaveGame->SetVisible(true);
  ShowModal(true);
}

void TWindow_Options::ShowSavesList(bool ASave) {
  PlayClickSound();
  // The list is told whether it saves or loads before it is shown.
  Window_SavesList->Inicialization(ASave);
  Window_SavesList->ShowModal(false);
}

void TWindow_Options::BTN_LoadClick(TObject*) { ShowSavesList(false); }

void TWindow_Options::BTN_SaveClick(TObject*) { ShowSavesList(true); }

void TWindow_Options::BTN_OptionsClick(TObject*) {
  PlayClickSound();
  Form_OptionsVideo->Inicialization();
  Form_OptionsVideo->ShowModal(false);
}

void TWindow_Options::BTN_LeaveSessionClick(TObject*) {
  PlayClickSound();
  if (!Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text1"), "")) return;
  // The game closes and the interface returns to the main menu.
  TGameEngine::StopGame(nullptr);
}

void TWindow_Options::BTN_LeaveGameClick(TObject*) {
  PlayClickSound();
  if (!Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text1"), "")) return;
  fMain->FormCloseQuery();
}

void TWindow_Options::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TWindow_Options::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

TWindow_Options* CreateWindowOptions(TComponent* AOwner) {
  CreateScreen(AOwner, Window_Options, "Window_Options");
  if (!Form_World) return Window_Options;
  // The world screen's options button opens the menu.
  Form_World->SetOpener(TWorldOpener::woOptions, [] {
    // Captures nothing and reads the global at each press, so the callback does nothing once the
    // menu is gone.
    if (Window_Options) Window_Options->ShowFromWorld();
  });
  // The option tabs open above the menu, so the menu stands open as long as any of them.
  Form_World->Hooks().OptionsOpen = [] { return Window_Options && fMain && fMain->DialogOpened(Window_Options); };
  return Window_Options;
}
