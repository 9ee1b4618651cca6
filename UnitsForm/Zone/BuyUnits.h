#pragma once
// The recruit screen of an own zone: for each of the four ranks the fraction's unit with its
// template armour and weapon, the price of one unit, the recruits of the rank, the template goods
// in stock and the units in the zone. A portrait hires one unit, a disband button dismisses one
// after a confirmation; both go through their events. It follows the active player's resources
// and the zone's troops while open. Main thread only.

#include <array>
#include <cstdint>

#include "SharedGame/GameConstants.h"
#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TGameData;
class TZoneData;

class TForm_BuyUnits : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_BuyUnits() override;
  void DesignLayout();

  // Fills the screen for zone AZona (1-based) and shows it modally.
  void Show(std::int32_t AZona, bool AHideParent);
  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();
  // The stock labels of rank ARank.
  void InicializationDynamicDependenceObj(TTypeRecruit ARank);
  void UnitNowInZoneForBuyLoading(std::int32_t AZona);
  void CountRecruitsForUnits();
  void BuySelectedUnit(TTypeRecruit ARank);
  void UnitDispand(TTypeRecruit ARank);

  void Face_UnitClick(TObject* Sender);
  void MBTN_Disband_UnitClick(TObject* Sender);
  void BTN_RearmClick(TObject* Sender);

  void OnResourceChanged(TFractionData* AFraction, TFractionResources AResource);
  void OnZoneTroopsCountChanged(TGameData* AGame, TZoneData* AZone);

  std::int32_t Zona = 0;

  // The controls of rank r at index r (named with r + 1).
  std::array<TCGImage*, 4> Face_Unit{};
  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGLabel*, 4> L_Name_Unit{};
  std::array<TCGImage*, 4> Icon_Armor_Unit{};
  std::array<TCGImage*, 4> Icon_Weapon_Unit{};
  std::array<TCGLabel*, 4> L_Stats_Unit{};
  std::array<TCGImage*, 4> Resource_Money{};
  std::array<TCGLabel*, 4> L_Money_Unit{};
  std::array<TCGLabel*, 4> L_Recruits{};
  std::array<TCGLabel*, 4> L_Sklad_Armor_Unit{};
  std::array<TCGLabel*, 4> L_Sklad_Weapon_Unit{};
  std::array<TCGLabel*, 4> L_Count_Unit{};
  std::array<TCGButton*, 4> MBTN_Disband_Unit{};
  TCGButton* BTN_Rearm = nullptr;
  TCGLabel* L_Hint = nullptr;

protected:
  void OnOpening() override;
  void OnClosing() override;

private:
  void UnitStatsForBuyLoading(TTypeRecruit ARank);
  void UnitStockAmmunitionForBuyLoading(TTypeRecruit ARank);
  void StocksOfAllRanks();

  TLobbyBase* FSubscribedLobby = nullptr;
  TGameData* FSubscribedGame = nullptr;
};

extern TForm_BuyUnits* Form_BuyUnits;

TForm_BuyUnits* CreateBuyUnits(TComponent* AOwner);
