#pragma once
// The market: a trader's goods on the left, the player's own goods on the right; a click opens
// the trading window to buy or to sell. The trader in use stands in the Hint of Img_Trader.
// Main thread only.

#include <cstdint>
#include <string>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGScrollBox;
class TCGStackPanel;
class TFractionData;

class TForm_Market : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Market() override;
  void DesignLayout();

  void Inicialization();
  // The market of ATrader for a contact from zone AZone (1-based).
  void InicializationDynamicDependenceObj(const std::string& ATrader, std::int32_t AZone);
  // Rebuilds the player's list at a later pass, once the trading window has closed.
  void UpdatePlayerGoods();
  // The player's list built again now.
  void LoadPlayerGoods();

  void PlayerGoodsClick(TObject* Sender);
  void TraderGoodsClick(TObject* Sender);

  TCGStackPanel* spTraderList = nullptr;
  TCGScrollBox* sbPlayerList = nullptr;
  TCGImage* Img_Trader = nullptr;
  TCGImage* Img_Group_Leader = nullptr;
  TCGLabel* L_Desc_Trader = nullptr;
  TCGLabel* L_Desc_YourGroup = nullptr;

protected:
  void OnClosing() override;
};

extern TForm_Market* Form_Market;

TForm_Market* CreateMarket(TComponent* AOwner);
