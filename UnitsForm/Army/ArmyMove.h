#pragma once
// The army move: troops of one own zone sent to another rank by rank, with what stays, what
// moves and what the target will hold, and the command points of the path. The world screen
// opens it for a target chosen on the map; the same screen shows a past move again, read-only.
// Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Army/TroopChoice.h"
#include "UnitsForm/Zone/ZoneScreen.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

class TCGImage;

// The move as the screens show it: a past move opens the army move screen, read-only.
class TArmyMoveUI : public TArmyMove {
  TV_EVENT_CLASS(TArmyMoveUI, TArmyMove)

public:
  // The move for the fraction that made it (or with the debug setting).
  void TryShow() override;
  void InternalShow();
};

class TForm_ArmyMove : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_ArmyMove() override;
  void DesignLayout();

  // A move from zone FromZona to zone ToZona by AFraction's units: the zones' names and the
  // units' portraits and titles; every control shown.
  void Inicialization(std::int32_t FromZona, std::int32_t ToZona, const TFractionData& AFraction);
  void InicializationStatic();
  // The zones' troops, nothing moving, and the cost of a path CountJumps steps long.
  void InicializationDynamicDepedenceObj(std::int32_t CountJumps);
  void BTN_MoveClick(TObject* Sender);
  // Tag of the arrow: the rank, 1 to 4.
  void BTN_Move_Down_UnitMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BTN_Move_Up_UnitMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AllCountDown();
  void AllCountUp();
  // The moving units by rank.
  TRecruits MovingUnits() const;

  std::int32_t FromArea = 0;
  std::int32_t ToArea = 0;

  TCGLabel* L_Form_Zona = nullptr;
  TCGLabel* L_To_Zona = nullptr;
  std::array<TCGLabel*, 3> L_Text{};  // L_Text1 to L_Text3
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGButton* BTN_Move = nullptr;
  std::array<TCGImage*, 4> Img_Face_Unit{};
  std::array<TCGLabel*, 4> L_Name_Unit{};
  std::array<TCGImage*, 4> Img_MiniLogo_Info_Unit{};
  std::array<TCGImage*, 4> Img_MiniLogo_From_Unit{};
  std::array<TCGLabel*, 4> L_From_Count_Unit{};
  std::array<TCGImage*, 4> Img_MiniLogo_Move_Unit{};
  std::array<TCGLabel*, 4> L_Move_Count_Unit{};
  std::array<TCGImage*, 4> Img_MiniLogo_To_Unit{};
  std::array<TCGLabel*, 4> L_To_Count_Unit{};
  std::array<TCGButton*, 4> BTN_Move_Down_Unit{};
  std::array<TCGButton*, 4> BTN_Move_Up_Unit{};

private:
  TTroopRows Rows() const;
};

extern TForm_ArmyMove* Form_ArmyMove;

// The world screen's entry: moving the active player's troops from zone AFrom to zone ATo,
// ACountJumps steps away, over the world screen.
void OpenArmyMove(std::int32_t AFrom, std::int32_t ATo, std::int32_t ACountJumps);

TForm_ArmyMove* CreateArmyMove(TComponent* AOwner);

// The module "fArmyMove": a move shows itself through the army move screen.
void ArmyMoveInitialize();
