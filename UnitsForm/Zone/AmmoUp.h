#pragma once
// The workshop screen: turns goods into better goods by the scenario's receipts. It lists the
// goods the fraction can make now, shows a chosen receipt (two ingredients and a result) with
// the stocks, lets the player choose how often to apply it within the stock and the workshops'
// remaining capacity, shows the price and confirms with the workshop event. Main thread only.

#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGScrollBox;
class TCGSpinEdit;
class TReceipt;

// The upper bound of the count of a receipt: the operations the stock allows, lowered to the
// workshops' remaining capacity (at least 1) when that is smaller.
std::int32_t AmmoUpMaximum(std::int32_t AStockOperations, std::int32_t ACapacity);

class TForm_AmmoUp : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_AmmoUp() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();
  void GoodsInicialization();
  void FreeGoods();
  // Whether AFraction may use AReceipt now: enough of the first ingredient and every building.
  static bool IsActualForFraction(const TReceipt& AReceipt, const TFractionData& AFraction);
  void ShowReceipt();
  void ValueCountChange(TObject* Sender);

  void ImgGoodsForUp_OnClick(TObject* Sender);
  void cgbPrevClick(TObject* Sender);
  void cgbNextClick(TObject* Sender);
  void BTN_AmmoUpClick(TObject* Sender);

  // The receipt shown; null before a good was chosen.
  const TReceipt* ShownReceipt() const;

  std::int32_t FReceiptIndex = 0;
  std::int32_t FReceiptOffset = 0;

  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGLabel* L_Text4 = nullptr;
  TCGLabel* L_Text5 = nullptr;
  TCGScrollBox* ScrollBox1 = nullptr;
  TCGImage* Img_Logo_Goods = nullptr;
  TCGLabel* cglRes1Count = nullptr;
  TCGLabel* L_Plus = nullptr;
  TCGImage* Img_Logo_NeedUpgrade = nullptr;
  TCGLabel* cglRes2Count = nullptr;
  TCGLabel* L_Equals = nullptr;
  TCGImage* Img_Logo_UpgradeVersion = nullptr;
  TCGButton* cgbPrev = nullptr;
  TCGButton* cgbNext = nullptr;
  TCGSpinEdit* ValueCount = nullptr;
  TCGLabel* L_Instrumets_Count = nullptr;
  TCGLabel* L_Result_Count = nullptr;
  TCGImage* Resource_1 = nullptr;
  TCGLabel* L_CostMoney = nullptr;
  TCGImage* Resource_2 = nullptr;
  TCGLabel* L_CostComands = nullptr;
  TCGLabel* L_Description = nullptr;
  TCGLabel* L_Hint = nullptr;
  TCGButton* BTN_AmmoUp = nullptr;

protected:
  void OnClosing() override;

private:
  bool FShown = false;  // a receipt is shown
};

extern TForm_AmmoUp* Form_AmmoUp;

TForm_AmmoUp* CreateAmmoUp(TComponent* AOwner);
