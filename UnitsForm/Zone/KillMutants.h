#pragma once
// The clearing of a zone's mutants: part of the garrison, rank by rank, sent against the
// mutants living in the zone, for command points; the fight is shown through its battle screens.
// Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Army/TroopChoice.h"
#include "UnitsForm/Zone/ZoneScreen.h"

class TCGImage;

class TForm_KillMutants : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_KillMutants() override;
  void DesignLayout();

  // Zone AZone's garrison and mutants, shown over the screen below.
  void Show(std::int32_t AZone, bool AHideParent);
  void Inicialization();
  void InicializationStatic();
  void LoadingUnitsForKillMutantsForm(std::int32_t AZone);
  // Whether the supplies cover the sent units, or the player goes on all the same.
  bool CheckSuppliesForKillMutants(const TRecruits& AUnits);
  void AllCountDown();
  void AllCountUp();
  void BTN_Move_DownMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BTN_Move_UpMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Sends the chosen units against the mutants and shows the fight.
  void BTN_NextClick(TObject* Sender);
  // The units sent by rank.
  TRecruits SentUnits() const;

  std::int32_t Zona = 0;

  std::array<TCGImage*, 4> Img_Face_Unit{};
  std::array<TCGLabel*, 4> L_Count_From_Unit{};
  std::array<TCGLabel*, 4> L_Count_To_Unit{};
  std::array<TCGButton*, 4> BTN_Move_Down_Unit{};
  std::array<TCGButton*, 4> BTN_Move_Up_Unit{};
  std::array<TCGImage*, 4> Img_Face_Mutant{};
  std::array<TCGLabel*, 4> L_Count_In_Unit{};
  std::array<TCGLabel*, 12> L_Text{};  // L_Text1 to L_Text12
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGButton* BTN_Next = nullptr;

private:
  TTroopRows Rows() const;
};

extern TForm_KillMutants* Form_KillMutants;

TForm_KillMutants* CreateKillMutants(TComponent* AOwner);
