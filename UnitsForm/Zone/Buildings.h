#pragma once
// The buildings screen of one zone: every building of the scenario as an icon button, built ones
// disabled, with a small demolish button on those that may go; hovering shows what a building
// needs and costs. Building and demolishing go through their events. A spectator sees the grid
// of any zone without actions. Main thread only.

#include <cstdint>
#include <vector>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGScrollBox;
class TZoneData;

class TForm_Buildings : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Buildings() override;
  void DesignLayout();

  // The grid of AZone, rebuilt.
  void Inicialization(TZoneData* AZone);
  void InicializationStatic();
  void InicializationDynamic();

  void Logo_BuildingClick(TObject* Sender);
  void MBTN_Destroy_BuildingClick(TObject* Sender);
  void Logo_BuildingMouseEnter(TObject* Sender);
  void Logo_BuildingMouseLeave(TObject* Sender);

  TZoneData* Zone() const { return FZone; }
  // The icon and demolish buttons of the scenario's buildings in its order; a spectator's
  // grid has no demolish buttons (null entries).
  const std::vector<TCGButton*>& BuildButtons() const { return FBuild; }
  const std::vector<TCGButton*>& DestroyButtons() const { return FDestroy; }

  TCGScrollBox* cgsbBuildingList = nullptr;
  TCGLabel* L_Count_Slots = nullptr;
  TCGLabel* L_Desc = nullptr;
  TCGLabel* L_Need_Name_Upgrade = nullptr;
  TCGLabel* L_Need_Name_Building = nullptr;
  TCGLabel* L_CostMoney = nullptr;
  TCGLabel* L_CostComands = nullptr;
  TCGLabel* L_CostCustom = nullptr;
  TCGImage* Resource_1 = nullptr;
  TCGImage* Resource_2 = nullptr;
  TCGImage* Resource_3 = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGLabel* L_Text4 = nullptr;
  TCGLabel* L_Text5 = nullptr;
  TCGLabel* L_Hint = nullptr;

private:
  // The building of the sender's tag; null for a tag out of range.
  const class TBuildInfo* BuildingOf(TObject* Sender) const;
  // The event of class T (build or demolish) on the building of the sender's tag in the
  // screen's zone, submitted; true once applied. Nothing unless the zone is the player's and the
  // interface may act.
  template <class T>
  bool SubmitBuildingEvent(TObject* Sender);

  TZoneData* FZone = nullptr;  // not owned
  std::vector<TCGButton*> FBuild;    // owned by cgsbBuildingList
  std::vector<TCGButton*> FDestroy;  // owned by cgsbBuildingList
};

extern TForm_Buildings* Form_Buildings;

TForm_Buildings* CreateBuildings(TComponent* AOwner);
