#pragma once
// The base of the screens: a designed frame that hears when the dialog stack opens or closes
// it and shows itself modally; the routine through which screens submit a player's action;
// the plain message; and labels read as integers. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "CustomGraphicVCL/CGFrame.h"

class TBaseEvent;
class TCGButton;
class TCGFontGenerator;
class TCGLabel;
class TCGScrollBox;

// A screen of the dialog stack. A designed frame, invisible until the stack shows it.
class TCGScreenFrame : public TCGFrame {
public:
  using inherited = TCGFrame;
  explicit TCGScreenFrame(TComponent* AOwner);
  // Every screen is drawn on the main window's scene.
  void DesignLayout();

  // Pushes the screen on the main window's dialog stack, hiding the screen on top when
  // AHideParent, and returns once it has been closed.
  void ShowModal(bool AHideParent);
  // Pops the screen; it must be the top of the stack.
  void Close();
  // Frees every component ABox owns, the last first, with its alignment suspended.
  static void ClearComponents(TCGScrollBox& box);

  // Enabled, hidden and not being built: the stack is closing it (not merely covering it).
  bool IsDialogClosing() const;
  // Enabled, visible and not being built: the stack is opening it.
  bool IsDialogOpening() const;

  void Dispatch(TMessage& AMessage) override;

protected:
  // The stack closed the screen: unsubscribe, stop timers, save settings.
  virtual void OnClosing() {}
  // The stack opened the screen: subscribe, start timers.
  virtual void OnOpening() {}
  virtual void CMVisibleChanged(TMessage& AMessage);
  // Whether a key reaches this screen: it is the current dialog and no error box covers it.
  bool TakesKeys() const;
};

// A label's caption read and written as a signed 32-bit number.
struct TCGLabelHelper {
  // 0 for a caption that is not an integer.
  static std::int32_t GetValue(const TCGLabel& ALabel);
  static void SetValue(TCGLabel& ALabel, std::int32_t AValue);
  // Raise EIntOverflow rather than wrap.
  static void IncValue(TCGLabel& ALabel, std::int32_t AValue);
  static void DecValue(TCGLabel& ALabel, std::int32_t AValue);
};

// Submits a player's action to the running lobby. A refusal of the event's CheckResources is
// returned (one reason a line) and the event is freed here; otherwise the lobby takes the event
// (waiting until it was applied when AWait) and the result is empty.
std::string AddAndProcessEvent(std::unique_ptr<TBaseEvent> event, bool AWait);

// The plain message window, modal, through the interface bridge.
void ShowMessage(const std::string& Text);

// The interface sound "Click" that buttons play before they act; silent without the player.
void PlayClickSound();

// A screen's button: its font, a white caption and the hand cursor.
void StyleButton(TCGButton& AButton, TCGFontGenerator* AFont);
// A screen's label of fixed bounds: its font and colour, the text in the middle of its height.
TCGLabel* PlaceLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, std::int32_t ALeft, std::int32_t ATop,
                     std::int32_t AWidth, std::int32_t AHeight, TColor AColour);
// The normal and hover pictures of the button style "Standard".
void StandardButtonPictures(TCGButton& AButton);
// A button of a screen still to come: disabled, with a grey caption, the arrow cursor and the
// style "Standard" half faded as its disabled pictures.
void ShowAsComingLater(TCGButton& AButton);
// A label of a fixed size at ABounds: its font, alignment, colour and wrapping.
void StyleLabel(TCGLabel& ALabel, TCGFontGenerator* AFont, const TRect& ABounds, TAlignment AAlignment, TColor AColour,
                bool AWordWrap = false);

// Builds a screen of class T owned by AOwner, named AName, and keeps it in AGlobal.
template <class T>
T* CreateScreen(TComponent* AOwner, T*& AGlobal, const char* AName) {
  AGlobal = CreateFrame<T>(AOwner);
  AGlobal->SetName(AName);
  return AGlobal;
}
