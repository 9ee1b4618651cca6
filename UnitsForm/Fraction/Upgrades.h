#pragma once
// The upgrades screen: every upgrade of the scenario as a picture in a scrolling grid, its
// price, text and parent on hovering, and a purchase for the active fraction on a click.
// Main thread only.

#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGScrollBox;

class TForm_Tech : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Tech() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  // Rebuilds the grid from the scenario's upgrades and the fraction's ownership.
  void InicializationDynamic();

  void Img_TechMouseEnter(TObject* Sender);
  void Img_TechMouseLeave(TObject* Sender);
  // Buys the upgrade after a confirmation; nothing while the interface is read-only.
  void Img_TechClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender) override;

  TCGLabel* L_Help = nullptr;
  TCGScrollBox* cgsbList = nullptr;
  TCGLabel* L_Description = nullptr;
  TCGLabel* L_Need = nullptr;
  TCGLabel* L_Need_Tech = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGImage* Resources_Money = nullptr;
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Money = nullptr;
  TCGLabel* L_Comands = nullptr;
  TCGLabel* L_Help2 = nullptr;
  TCGLabel* L_Status = nullptr;

private:
  void ClearInformation();
};

// Columns of the grid in a box AWidth wide: one per 105 pixels, and one more when the rest
// still holds a 100-pixel button; at least one. With ACount buttons that need more rows than
// (AHeight div 205 + 1), the scroll bar's AScrollBarSize is taken from the width first.
std::int32_t UpgradeGridColumns(std::int32_t AWidth, std::int32_t AHeight, std::int32_t AScrollBarSize,
                                std::int32_t ACount);

extern TForm_Tech* Form_Tech;

TForm_Tech* CreateTech(TComponent* AOwner);
