#pragma once
// The two-fraction message window: one fraction facing another, each with its logo, its
// leader's portrait and its name, a message type, a target and a message. The screens of an
// attack on the player's zone or of mutants appearing fill and show it. Main thread.

#include <cstdint>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;
class TFractionData;

class TWindow_Dialog : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_Dialog() override;
  void DesignLayout();

  // The background, the title and the button's pictures and caption; the button is hidden
  // until the caller shows it.
  void Inicialization();
  // AFraction1 on the left, AFraction2 on the right: logos, leaders' portraits and names.
  // Under the lobby's read lock or with the game standing still.
  void InicializationDynamicDepedenceObj(const TFractionData& AFraction1, const TFractionData& AFraction2);
  void BTN_NextClick(TObject* Sender);

  TCGLabel* L_Form = nullptr;
  TCGLabel* L_TypeMessage = nullptr;
  TCGImage* Img_Face_Leader_Fraction1 = nullptr;
  TCGImage* Img_Face_Leader_Fraction2 = nullptr;
  TCGImage* Img_Logo_Fraction1 = nullptr;
  TCGImage* Img_Logo_Fraction2 = nullptr;
  TCGLabel* L_Name_Fraction1 = nullptr;
  TCGLabel* L_Name_Fraction2 = nullptr;
  TCGLabel* L_Target = nullptr;
  TCGLabel* L_Message = nullptr;
  TCGButton* BTN_Next = nullptr;

private:
  // Enter and Esc close the window even while its button is hidden.
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TWindow_Dialog* Window_Dialog;
TWindow_Dialog* CreateWindowDialog(TComponent* AOwner);
