#pragma once
// The window that asks for a network save's password when the one the lobby holds does not open
// the save. The password edit shows bullets and gives nothing to copy or cut; what is typed goes
// to the caller only, never to the settings or the log. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGEdit;
class TCGLabel;

class TWindow_Password : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_Password() override;
  void DesignLayout();

  void InicializationStatic();
  // Shows the window modally over the screen below it and returns what was typed; empty when
  // the player cancelled.
  std::string GetNewPassword();

  // An empty password is refused with a message; any other closes the window.
  void BTN_NextClick(TObject* Sender);
  // Empties the edit and closes.
  void BTN_CancelClick(TObject* Sender);

  TCGLabel* L_Form = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGEdit* E_Password = nullptr;
  TCGButton* BTN_Next = nullptr;
  TCGButton* BTN_Cancel = nullptr;

  static constexpr std::int32_t kWidth = 500;
  static constexpr std::int32_t kHeight = 500;
  // What the edit shows for each character typed.
  static constexpr char16_t kBullet = u'\u2022';

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TWindow_Password* Window_Password;

TWindow_Password* CreatePasswordWindow(TComponent* AOwner);
