#pragma once
// The small window that asks how much money to send to another fraction or to ask of it.
// Main thread only.

#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGSpinEdit;

class TWindow_DiplomacyMoney : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TWindow_DiplomacyMoney() override;
  void DesignLayout();

  // Fills the window to send (ASendMoney) or ask for money with the fraction AOtherFractionIndex
  // of the scenario, shows it modally and tells whether the player confirmed an amount.
  bool ShowModal(bool ASendMoney, std::int32_t AOtherFractionIndex);
  void Inicialization();
  // The amount takes the keyboard, so the player types it at once.
  void OnOpening() override;
  void BTN_SendClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender) override;

  bool isSendMoney = true;
  bool isAgree = false;

  TCGLabel* L_Title = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_FractionName = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGSpinEdit* ValueMoney = nullptr;
  TCGButton* BTN_Send = nullptr;

  static constexpr std::int32_t kSide = 500;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TWindow_DiplomacyMoney* Window_DiplomacyMoney;

TWindow_DiplomacyMoney* CreateDiplomacyMoney(TComponent* AOwner);
