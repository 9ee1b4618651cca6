#pragma once
// The rearm screen: re-equips every unit of one rank of the active fraction at once. The player
// picks a rank, browses the armours and weapons the rank may take and the pictures it may wear,
// sees the stock and need of a new item, the price in commands and the unit's money value
// before and after, and confirms with the rearm event. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
struct TArmorDataForUnit;

class TForm_Rearm : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  explicit TForm_Rearm(TComponent* AOwner);
  ~TForm_Rearm() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();

  // Shows rank ARank from its template on.
  void ShowUnitForRearm(TTypeRecruit ARank);
  // Refreshes after a step of the armour (AKind "Armor") or weapon ("Weapon") list.
  void changeAmmunitionUnit(const std::string& AKind);
  void changeFaceUnit();
  void UnitStatsForRearm();

  // Units of ARank in all the active fraction's zones.
  std::int32_t GetCountGoodForRearm(TTypeRecruit ARank) const;
  // The rearm event's price in commands for those units.
  std::int32_t GetCmdCostForRearm(TTypeRecruit ARank) const;
  // The money value of a unit of rank number ARankNumber (1 to 4) with the shown items.
  std::int32_t GetUnitNewCostForReam(std::int32_t ARankNumber) const;

  void Img_MiniLogo_UnitClick(TObject* Sender);
  void BTN_Left_ArmorClick(TObject* Sender);
  void BTN_Right_ArmorClick(TObject* Sender);
  void BTN_Left_WeaponClick(TObject* Sender);
  void BTN_Right_WeaponClick(TObject* Sender);
  void BTN_Left_FotoClick(TObject* Sender);
  void BTN_Right_FotoClick(TObject* Sender);
  void BTN_RearmClick(TObject* Sender);

  TTypeRecruit selectedUnit = TTypeRecruit::trNovice;
  std::int32_t ArmorStep = 0;
  std::int32_t WeaponStep = 0;
  std::int32_t FaceStep = 0;
  std::int32_t MaxFace = 0;
  std::unique_ptr<TArmorDataForUnit> Armor;
  std::array<std::string, 256> ListFaces;

  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGLabel*, 4> L_AllCount_Unit{};
  TCGImage* Img_Logo_Unit = nullptr;
  TCGImage* Img_Logo_Armor = nullptr;
  TCGImage* Img_Logo_Weapon = nullptr;
  TCGButton* BTN_Left_Foto = nullptr;
  TCGButton* BTN_Right_Foto = nullptr;
  TCGButton* BTN_Left_Armor = nullptr;
  TCGButton* BTN_Right_Armor = nullptr;
  TCGButton* BTN_Left_Weapon = nullptr;
  TCGButton* BTN_Right_Weapon = nullptr;
  TCGLabel* L_Stats_Unit = nullptr;
  TCGImage* Img_Armor = nullptr;
  TCGLabel* L_Count_Armor_Stock = nullptr;
  TCGLabel* L_Count_Armor_Need = nullptr;
  TCGImage* Img_Weapon = nullptr;
  TCGLabel* L_Count_Weapon_Stock = nullptr;
  TCGLabel* L_Count_Weapon_Need = nullptr;
  TCGImage* Resource_Money = nullptr;
  TCGLabel* L_NowCost = nullptr;
  TCGImage* Resource_Money2 = nullptr;
  TCGLabel* L_NextCost = nullptr;
  TCGImage* Resource_Commands = nullptr;
  TCGLabel* L_Count_Commands = nullptr;
  // L_Text[n] is "L_Text" + n, 1 to 11 (0 unused).
  std::array<TCGLabel*, 12> L_Text{};
  TCGButton* BTN_Rearm = nullptr;

  // Whether a new armour or weapon is chosen.
  bool ArmorChangePending() const;
  bool WeaponChangePending() const;

private:
  void ShowPrices(bool AShow);
  // One step of the armour (AArmor) or weapon list, left (ADelta -1) or right (1).
  void StepAmmunition(bool AArmor, std::int32_t ADelta);
};

extern TForm_Rearm* Form_Rearm;

TForm_Rearm* CreateRearm(TComponent* AOwner);

namespace rearm {
// The "*.png" pictures of AFolder under the active scenario's tree, without the ":active:\"
// part; a name that would leave the folder is reported and left out.
std::vector<std::string> UnitPictures(const std::string& AFolder);
}  // namespace rearm
