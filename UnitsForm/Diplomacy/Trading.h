#pragma once
// The trading window of the market: how many pieces of one good to buy from the trader or to
// sell him, at his price. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGSpinEdit;
class TGoodsInfo;

// The price of one piece shown: the good's cost times the trader's factor in double precision,
// halves to even.
std::int32_t TradeScreenPrice(std::int32_t ACost, double AFactor);

// The window's bounds for a deal: the most pieces, the count it starts with and the sum.
struct TTradeLimits {
  std::int32_t Maximum = 0;
  std::int32_t Count = 0;
  std::int64_t Summa = 0;
  bool operator==(const TTradeLimits&) const = default;
};
// Buying: as many as the money pays (1 at a price of 0); selling: the stock, lowered so that the
// money after the sale stays within the 32-bit range.
TTradeLimits TradeWindowLimits(bool AIsBuy, std::int32_t APrice, std::int32_t AMoney, std::int32_t AStock);

class TWindow_Trading : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TWindow_Trading() override;
  void DesignLayout();

  // Fills the window to buy (AIsBuy) or sell AGoods with the market's trader.
  void Inicialization(const TGoodsInfo& AGoods, bool AIsBuy);
  void ValueGoodsChange(TObject* Sender);
  void BTN_TradingClick(TObject* Sender);

  bool FIsBuy = false;
  std::string FGoods;
  std::int32_t Price() const { return FPrice; }
  std::int32_t Maximum() const { return FMaximum; }

  TCGLabel* L_Title = nullptr;
  TCGImage* Img_Goods = nullptr;
  TCGLabel* L_Goods_Name = nullptr;
  TCGLabel* L_Desc = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGLabel* L_Stock = nullptr;
  TCGSpinEdit* ValueGoods = nullptr;
  TCGLabel* L_Summa = nullptr;
  TCGImage* Img_Money1 = nullptr;
  TCGImage* Img_Money2 = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGLabel* L_Text4 = nullptr;
  TCGButton* BTN_Trading = nullptr;

  static constexpr std::int32_t kSide = 500;

protected:
  // The count takes the keyboard, so the player may type it at once.
  void OnOpening() override;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::int32_t FPrice = 0;
  std::int32_t FMaximum = 0;
};

extern TWindow_Trading* Window_Trading;

TWindow_Trading* CreateTrading(TComponent* AOwner);
