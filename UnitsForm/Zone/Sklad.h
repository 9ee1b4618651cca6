#pragma once
// The stock screen: the goods a fraction holds as a grid of icons with counts, filtered by goods
// group. It only shows; it makes no event. Main thread only.

#include <cstdint>

#include "SharedGame/GameConstants.h"
#include "UnitsForm/Fraction/FractionScreen.h"

class TCGScrollBox;

// Whether the stock screen lists a good of group AGroup held AStock times under the filter
// AFilter (gtUnknown: all groups from AMinimum on, and the goods of group gtUnknown).
bool SkladListsGood(TGoodsGroup AGroup, std::int32_t AStock, TGoodsGroup AFilter, TGoodsGroup AMinimum);

class TForm_Sklad : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Sklad() override;
  void DesignLayout();

  // Shows AFraction's stock from AMinimumGroup on: the world screen passes the active player and
  // gtResources, the rating screen any fraction and gtSystem.
  void Inicialization(const TFractionData* AFraction, TGoodsGroup AMinimumGroup);
  void InicializationStatic();
  // Rebuilds the grid for the filter AFilter.
  void LoadingGoodsForSkladForm(TGoodsGroup AFilter);
  void FreeControls();
  void BTN_FilterClick(TObject* Sender);

  const TFractionData* Fraction() const { return FFraction; }

  TCGScrollBox* ScrollBox1 = nullptr;
  TCGButton* BTN_All = nullptr;
  TCGButton* BTN_System = nullptr;
  TCGButton* BTN_Resources = nullptr;
  TCGButton* BTN_Ammunition = nullptr;
  TCGButton* BTN_Other = nullptr;
  TCGLabel* L_Filters = nullptr;
  TCGLabel* L_SelectFilter = nullptr;
  TCGLabel* L_Desc = nullptr;

protected:
  void OnClosing() override;

private:
  const TFractionData* FFraction = nullptr;  // not owned
  TGoodsGroup FMinimumGroup = TGoodsGroup::gtResources;
};

extern TForm_Sklad* Form_Sklad;

TForm_Sklad* CreateSklad(TComponent* AOwner);
