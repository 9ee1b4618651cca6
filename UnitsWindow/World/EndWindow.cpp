/*
 * Builds the end-of-game window, fills it for one fraction's result and holds a reported end back
 * until the screen can open it. An end travels from TGameEndEvent::AutoPlay through KeepEnd into
 * FKeptEnd; ShowKeptEnd takes it out, refreshes the buttons, sets picture and text and opens the
 * window modally. FKeptEnd holds at most one end, and an event that finds Window_End null is
 * dropped. DesignLayout must have run before either filling method, because both use the control
 * pointers unchecked.
 */
#include "UnitsWindow/World/EndWindow.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "platform/Timers.h"

TWindow_End* Window_End = nullptr;
std::function<void()> TWindow_End::OnLoadSave;

namespace EndWindow {

constexpr std::int32_t kWidth = 1000;
constexpr std::int32_t kHeight = 700;
constexpr const char* kActive = ":active:\\";

}  // namespace EndWindow

TWindow_End::~TWindow_End() {
  // The global may already point to another window, which must stay registered; only the window it
  // names clears it.
  if (Window_End == this) Window_End = nullptr;
}

void TWindow_End::DesignLayout() {
  namespace E = EndWindow;
  SetBounds(0, 0, E::kWidth, E::kHeight);
  SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgBig"));
  Logo = Design<TCGImage>("Logo", this);
  // Centred: (1000 - 400) / 2 puts the left edge at 300. The picture's box ends at 340, 20 pixels
  // above the text.
  Logo->SetBounds((E::kWidth - 400) / 2, 40, 400, 300);
  Logo->SetStretch(true);
  Logo->SetProportional(true);
  L_Text = Design<TCGLabel>("L_Text", this);
  L_Text->SetAutoSize(false);
  // The height is 700 - 360 - 100 = 240, so the box ends at 600, 20 pixels above the buttons' top
  // edge at 620.
  L_Text->SetBounds(60, 360, E::kWidth - 120, E::kHeight - 360 - 100);
  L_Text->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  L_Text->SetAlignment(taCenter);
  L_Text->SetLayout(tlCenter);
  L_Text->SetWordWrap(true);
  L_Text->SetColor(clWhite);
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  BTN_LoadSave = Design<TCGButton>("BTN_LoadSave", this);
  // Wide enough for "Load game" in every bundled language on one line.
  BTN_LoadSave->SetBounds(40, E::kHeight - 80, 240, 50);
  StyleButton(*BTN_LoadSave, buttons);
  BTN_LoadSave->OnClick = Handler(&TWindow_End::BTN_LoadSaveClick);
  BTN_MainMenu = Design<TCGButton>("BTN_MainMenu", this);
  BTN_MainMenu->SetBounds(E::kWidth - 280, E::kHeight - 80, 240, 50);
  StyleButton(*BTN_MainMenu, buttons);
  BTN_MainMenu->OnClick = Handler(&TWindow_End::BTN_MainMenuClick);
}

void TWindow_End::Inicialization() {
  SetBackground(GetTexture(GetWayForStaticImg("End-Fon"), {}, EndWindow::kActive).Get());
  StandardButtonPictures(*BTN_LoadSave);
  StandardButtonPictures(*BTN_MainMenu);
  BTN_LoadSave->SetCaption(GetTextFromFile("[Buttons].BTN_LoadSave.Text"));
  BTN_MainMenu->SetCaption(GetTextFromFile("[Buttons].BTN_MainMenu.Text"));
  // Decided anew at each call, so one window serves local and network games alike; without a lobby
  // the button is hidden.
  const TLobbyBase* lobby = TGameEngine::Lobby();
  BTN_LoadSave->SetVisible(lobby && lobby->IsLocalGame());
  if (OnLoadSave) {
    BTN_LoadSave->SetEnabled(true);
  } else {
    ShowAsComingLater(*BTN_LoadSave);
  }
}

void TWindow_End::InicializationDynamicDepedenceObj(TGameEndReason ATypeEnd, TGameEndStatus ATypeStatus,
                                                    std::int32_t AFractionIndex) {
  std::string picture, text;
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameData* game = TGameEngine::Game();
  // With no game or an index out of range both strings stay empty, and the window then shows no
  // picture and a blank text.
  if (lobby && game && AFractionIndex >= 0 && AFractionIndex < game->GetFractionsCount()) {
    // The lock covers only the copying of the two strings and is released before the texture is
    // fetched. Any status but gesVictory takes the defeat side.
    TLobbyReadLock lock(*lobby);
    const TFractionData* fraction = game->GetFractionData(AFractionIndex);
    const bool victory = ATypeStatus == TGameEndStatus::gesVictory;
    picture = victory ? fraction->GetVictoryImage(ATypeEnd) : fraction->GetLoseImage(ATypeEnd);
    text = victory ? fraction->GetVictoryText(ATypeEnd) : fraction->GetLoseText(ATypeEnd);
  }
  Logo->SetPicture(picture.empty() ? nullptr : GetTexture(picture, {}, EndWindow::kActive).Get());
  L_Text->SetCaption(text);
}

void TWindow_End::BTN_MainMenuClick(TObject*) {
  PlayClickSound();
  TGameEngine::StopGame(nullptr);
}

void TWindow_End::BTN_LoadSaveClick(TObject*) {
  PlayClickSound();
  // Calling an empty std::function throws, so the click is checked as well as the button's look.
  if (OnLoadSave) OnLoadSave();
}

void TWindow_End::KeepEnd(const TGameEndResult& AEnd) {
  // The first end wins: a second report of the same end, or one that comes while the window
  // stands, changes nothing. Without a running game there is nothing to end.
  if (FKeptEnd || Shown() || !TGameEngine::Game() || TGameEngine::GameClosing()) return;
  FKeptEnd = AEnd;
}

void TWindow_End::ShowKeptEnd() {
  // During a wait the end stays kept, so a later call can still show it.
  if (!FKeptEnd || Shown() || !fMain || fMain->IsAwaiting()) return;
  const TGameEndResult end = *FKeptEnd;
  // Emptied before the modal window opens, so a call made while it stands finds nothing to show
  // again. An end whose game is closing is dropped for good by the next check.
  FKeptEnd.reset();
  if (!TGameEngine::Game() || TGameEngine::GameClosing()) return;
  Inicialization();
  InicializationDynamicDepedenceObj(end.TypeEnd, end.Status, end.FractionIndex);
  ShowModal(true);
}

bool TWindow_End::Shown() const { return fMain && fMain->DialogOpened(this); }

void TGameEndEvent::AutoPlay() {
  if (!Window_End) return;
  // Stops the round's countdown at once, although the window itself opens later.
  if (Form_World) Form_World->tAutoSkipRound->SetEnabled(false);
  // Not shown from here: a network game reaches its end by two ways (the end the network tells,
  // and the replay of the history), in either order and also inside a wait, where no modal window
  // may open. The world screen's replay step shows it once, after the news it replays.
  Window_End->KeepEnd({FFractionIndex, FStatus, FTypeEnd});
}

TWindow_End* CreateWindowEnd(TComponent* AOwner) { return CreateScreen(AOwner, Window_End, "Window_End"); }

void RegisterGameEndDisplay() { GetEventFactory().OverrideEvent<TGameEndEventBase, TGameEndEvent>(); }
