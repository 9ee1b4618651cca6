#pragma once
// The artefact search: one unit of an own zone sent to search it, with the armour and weapon it
// takes from the stock, its chances of finding and of dying and its cost; then what it found,
// and another unit may go at once. The same screen shows a search of the game log again.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "SharedGame/ZoneData.h"
#include "UnitsForm/Zone/ZoneScreen.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

class TCGImage;
class TCGPanel;

// The search as the screens show it: a processed one opens the search screen again.
class TSearchArtifacts : public TSearchArtifactsBase {
  TV_EVENT_CLASS(TSearchArtifacts, TSearchArtifactsBase)

public:
  // The outcome on the search screen: the unit died, nothing to find, or what was found.
  void ApplyResult();
  // The search screen, read-only, for the searching fraction (or with the debug setting).
  void TryShow() override;
};

class TForm_SearchArts : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_SearchArts() override;
  void DesignLayout();

  // A search of zone AZone (1-based) prepared and shown over the screen below; the search not
  // sent goes when the screen closes.
  void Show(std::int32_t AZone, bool AHideParent);
  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();
  // A new search of AZone, its snapshot taken.
  void InitNewEvent(TZoneData& AZone);
  // The zone's troops and sums of AEvent's snapshot.
  void LoadSelectedZonaData(const TSearchArtifactsBase& AEvent);
  void InitAmmo();
  // Rank ARank's searcher, with its own armour and weapon.
  void ShowUnitForSearchArts(TTypeRecruit ARank);
  // The searcher's pictures, its chances and its cost.
  void ApplyEvent(const TSearchArtifactsBase& AEvent);
  void UpdateArmor(const TSearchArtifactsBase& AEvent);
  void UpdateWeapon(const TSearchArtifactsBase& AEvent);
  void UpdateStats(const TSearchArtifactsBase& AEvent);
  void ResetResults();
  void ClearUnitInfo();
  void Img_MiniLogo_UnitClick(TObject* Sender);
  void BTN_Left_ArmorClick(TObject* Sender);
  void BTN_Right_ArmorClick(TObject* Sender);
  void BTN_Left_WeaponClick(TObject* Sender);
  void BTN_Right_WeaponClick(TObject* Sender);
  void BTN_SendClick(TObject* Sender);

  // The search being prepared; null while none is.
  TSearchArtifactsBase* Event() const { return FEvent.get(); }
  std::int32_t ArmorStep = 0;
  std::int32_t WeaponStep = 0;
  // The armour and weapons the chosen rank may take; none before a rank is chosen.
  std::optional<TArmorDataForUnit> Armor;

  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGLabel*, 4> L_Count_Unit{};
  std::array<TCGLabel*, 11> L_Text{};  // L_Text1 to L_Text11
  TCGImage* Img_Logo_Unit = nullptr;
  TCGImage* Img_Logo_Armor = nullptr;
  TCGImage* Img_Logo_Weapon = nullptr;
  TCGLabel* L_Stats_Unit = nullptr;
  TCGButton* BTN_Left_Armor = nullptr;
  TCGButton* BTN_Right_Armor = nullptr;
  TCGButton* BTN_Left_Weapon = nullptr;
  TCGButton* BTN_Right_Weapon = nullptr;
  TCGPanel* P_Bonuses = nullptr;
  TCGLabel* L_Base_SearchChance = nullptr;
  TCGLabel* L_Base_DieChance = nullptr;
  TCGLabel* L_Sum_SearchBonuses = nullptr;
  TCGLabel* L_Sum_DieBonuses = nullptr;
  TCGPanel* P_Current_Situation = nullptr;
  TCGLabel* L_Current_SearchChance = nullptr;
  TCGLabel* L_Current_DieChance = nullptr;
  TCGImage* Img_Logo_Comands = nullptr;
  TCGLabel* L_Comands = nullptr;
  TCGImage* Img_Armor = nullptr;
  TCGLabel* L_Armor = nullptr;
  TCGImage* Img_Weapon = nullptr;
  TCGLabel* L_Weapon = nullptr;
  TCGPanel* P_Result = nullptr;
  TCGLabel* L_Result = nullptr;
  TCGImage* Img_Logo_LowArts = nullptr;
  TCGLabel* L_LowArts = nullptr;
  TCGImage* Img_Logo_MediumArts = nullptr;
  TCGLabel* L_MediumArts = nullptr;
  TCGImage* Img_Logo_HightArts = nullptr;
  TCGLabel* L_HightArts = nullptr;
  TCGButton* BTN_Send = nullptr;

private:
  // One piece of a stock good the searcher takes: ALogo shows AGood, AStock and ACount the piece
  // when AGood is not the rank's own (ATemplate).
  void ChangeAmmo(TCGImage& ALogo, TCGImage& AStock, const TGoodsInfo* AGood, const std::string& ATemplate,
                  TCGLabel& ACount);
  // The armour or weapon of the list at AStep of the event.
  void StepArmor(std::int32_t ADelta);
  void StepWeapon(std::int32_t ADelta);

  std::unique_ptr<TSearchArtifactsBase> FEvent;
};

extern TForm_SearchArts* Form_SearchArts;

TForm_SearchArts* CreateSearchArts(TComponent* AOwner);

// The module "fSearchArts": the search shows itself through the search screen.
void SearchArtsInitialize();
