#pragma once
// What the fraction's screens share: the designed 1280 x 700 frame with its background, title
// and back button (Esc does the same), reading the active player's fraction of the running
// game, and submitting a player's action with the checks and refusal texts of the headless
// game. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "UnitsWindow/ScreenFrame.h"

class TBaseEvent;
class TCGButton;
class TCGFontGenerator;
class TCGImage;
class TCGLabel;
class TFractionData;
class TLobbyBase;
struct TSubmitResult;

class TFractionScreen : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  void DesignLayout();

  // Plays the click and closes the screen.
  virtual void BTN_BackClick(TObject* Sender);

  TCGLabel* L_Form = nullptr;
  TCGButton* BTN_Back = nullptr;

  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;
  // Where the bar the backgrounds draw under the screen's buttons begins: the screen's own
  // parts end above it.
  static constexpr std::int32_t kButtonBarTop = kHeight - 84;

protected:
  // The background of ASection/AKey of the interface description, the back button's pictures
  // and caption, and the title's text of ATitleKey.
  void InicializationFrame(std::string_view ASection, std::string_view AKey, const std::string& ATitleKey);
  // A label of the layout: font, bounds, alignment, colour and word wrap.
  TCGLabel* DesignLabel(const std::string& AName, const char* AFont, const TRect& ABounds, TAlignment AAlignment,
                        TColor AColour, bool AWordWrap, TWinControl* AParent = nullptr);
  // A picture of the layout, stretched to its bounds and keeping its proportions.
  TCGImage* DesignImage(const std::string& AName, const TRect& ABounds, TWinControl* AParent = nullptr);
  // A button of the layout with the buttons' font, white caption and hand cursor.
  TCGButton* DesignButton(const std::string& AName, const TRect& ABounds, TWinControl* AParent = nullptr);

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

// Plays the click, fills AScreen and shows it modally over the screen below, hidden.
template <class T>
void ShowFractionScreen(T& AScreen) {
  PlayClickSound();
  AScreen.Inicialization();
  AScreen.ShowModal(true);
}

// The running game's lobby; null without one.
TLobbyBase* FractionLobby();
// Runs AAction with the running lobby and its active player's fraction under the lobby's read
// lock; false, without running it, when there is no game or no fraction (a judge).
bool WithActiveFraction(const std::function<void(TLobbyBase& ALobby, const TFractionData& AFraction)>& AAction);
// Whether the player may act now: a lobby runs and is not read-only for the interface.
bool FractionCanAct();
// Asks the text of AKey with the default confirm caption; true when confirmed.
bool ConfirmFractionAction(const std::string& AKey);
// Checks AEvent under the lobby's read lock and, when allowed, hands it to the lobby and
// returns once it was applied (soProcessed), refused (soRefused with the reasons, one a line)
// or dropped (soDiscarded: the game closed meanwhile). The event is freed unless applied.
TSubmitResult SubmitFractionAction(std::unique_ptr<TBaseEvent> AEvent);
// SubmitFractionAction that shows a refusal in the message window; true when applied.
bool SubmitOrShowRefusal(std::unique_ptr<TBaseEvent> AEvent);
