/*
 * Provides the shared frame of the fraction screens and the way their actions reach the game. A
 * screen is laid out with the Design helpers, dressed by InicializationFrame and closed by the
 * back button or Escape. The free functions get the lobby through FractionLobby, look at the
 * active fraction and check an event's resources under its read lock, and pass the event on only
 * when that check gives no refusal.
 */
#include "UnitsForm/Fraction/FractionScreen.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"

void TFractionScreen::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = DesignLabel("L_Form", "fMain.fgCGBoldBig", Bounds(0, 12, kWidth, 44), taCenter, clWhite, false);
  // Centred at a width of 200; it starts 62 above the bottom edge and is 50 high, which leaves a
  // margin of 12.
  BTN_Back = DesignButton("BTN_Back", Bounds((kWidth - 200) / 2, kHeight - 62, 200, 50));
  BTN_Back->OnClick = Handler(&TFractionScreen::BTN_BackClick);
  OnKeyUp = Handler(&TFractionScreen::CGFrameKeyUp);
}

TCGLabel* TFractionScreen::DesignLabel(const std::string& AName, const char* AFont, const TRect& ABounds,
                                       TAlignment AAlignment, TColor AColour, bool AWordWrap, TWinControl* AParent) {
  auto* label = Design<TCGLabel>(AName, AParent ? AParent : this);
  // Switched off before the bounds are set, so that the label keeps the given box and does not fit
  // itself to its caption.
  label->SetAutoSize(false);
  label->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  label->SetFontGenerator(DesignReference<TCGFontGenerator>(AFont));
  label->SetAlignment(AAlignment);
  label->SetColor(AColour);
  label->SetWordWrap(AWordWrap);
  return label;
}

TCGImage* TFractionScreen::DesignImage(const std::string& AName, const TRect& ABounds, TWinControl* AParent) {
  auto* image = Design<TCGImage>(AName, AParent ? AParent : this);
  image->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  image->SetStretch(true);
  image->SetProportional(true);
  return image;
}

TCGButton* TFractionScreen::DesignButton(const std::string& AName, const TRect& ABounds, TWinControl* AParent) {
  auto* button = Design<TCGButton>(AName, AParent ? AParent : this);
  button->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  StyleButton(*button, DesignReference<TCGFontGenerator>("fMain.fgBtns"));
  return button;
}

void TFractionScreen::InicializationFrame(std::string_view ASection, std::string_view AKey,
                                          const std::string& ATitleKey) {
  SetBackground(GetInterfaceImage(ASection, AKey).Get());
  StandardButtonPictures(*BTN_Back);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  if (!ATitleKey.empty()) L_Form->SetCaption(GetTextFromFile(ATitleKey));
}

void TFractionScreen::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TFractionScreen::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Escape takes the same path as the back button, click sound included.
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

// ---------------------------------------------------------------------------------------
TLobbyBase* FractionLobby() { return TGameEngine::Lobby(); }

// AAction runs with the read lock held, so it should be brief and not keep its references after
// the call. A result of false means that it did not run: there was no lobby, no game or no active
// fraction.
bool WithActiveFraction(const std::function<void(TLobbyBase& ALobby, const TFractionData& AFraction)>& AAction) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !TGameEngine::Game()) return false;
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  if (!fraction) return false;
  AAction(*lobby, *fraction);
  return true;
}

bool FractionCanAct() {
  TLobbyBase* lobby = FractionLobby();
  return lobby && !lobby->IsReadOnly();
}

bool ConfirmFractionAction(const std::string& AKey) {
  // Without the dialog window the question counts as declined.
  return Window_Dlg && Window_Dlg->ShowModal(GetTextFromFile(AKey), "");
}

TSubmitResult SubmitFractionAction(std::unique_ptr<TBaseEvent> AEvent) {
  TLobbyBase* lobby = FractionLobby();
  // Callers have to make sure of a lobby beforehand, for example through FractionCanAct.
  TV_ASSERT(lobby, "An action without a running game");
  {
    // The event thread may be changing the game meanwhile (another fraction's turn).
    TLobbyReadLock lock(*lobby);
    // An empty text means that nothing stands against the event. Otherwise the event is destroyed
    // with AEvent and never reaches the lobby, and the text goes back in the result.
    std::string refusal = AEvent->CheckResources();
    if (!refusal.empty()) return {TSubmitOutcome::soRefused, std::move(refusal)};
  }
  // The block above has ended the read lock, so it is not held here while the event is added and
  // processed.
  return lobby->AddAndProcessEvent(std::move(AEvent), false);
}

bool SubmitOrShowRefusal(std::unique_ptr<TBaseEvent> AEvent) {
  const TSubmitResult result = SubmitFractionAction(std::move(AEvent));
  // Only a refusal is shown to the player; any other unsuccessful outcome reaches the caller
  // through the false result alone.
  if (result.Outcome == TSubmitOutcome::soRefused) ShowMessage(result.Refusal);
  return static_cast<bool>(result);
}
