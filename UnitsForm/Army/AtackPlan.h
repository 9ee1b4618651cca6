#pragma once
// The attack plan: the troops of the source zone rank by rank, those chosen to attack, what a
// shelling and a conquest cost and the bonuses of both sides; the attack ordered is shown
// through its battle screens. The world screen opens it for a target chosen on the map.
// Main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "UnitsForm/Army/TroopChoice.h"
#include "UnitsForm/Zone/ZoneScreen.h"

class TCGImage;
struct TBattleBonuses;

// A side's bonuses as the plan shows them: the damage bonus against the enemy's kind (mutants
// when AAgainstParts, else people), then the range bonus; "[Common_Strings].False" for none.
std::string BattleBonusText(const TBattleBonuses& ABonuses, bool AAgainstParts);

class TForm_AtackPlan : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_AtackPlan() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  // Fills the screen for an attack from zone FromZona on zone ToZona, CountJumps steps away.
  void LoadingUnitsForAtackPlanForm(std::int32_t FromZona, std::int32_t ToZona, std::int32_t CountJumps);
  // Orders the attack (a conquest, else a shelling) and shows its battle.
  void DoAttack(bool AConquest);
  void BTN_ShellingClick(TObject* Sender);
  void BTN_ConquestClick(TObject* Sender);
  void BTN_Move_DownMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BTN_Move_UpMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Every rank's garrison into the attack, or every attacker back.
  void AllCountDown();
  void AllCountUp();
  // No unit attacks.
  void LToCountClear();
  // The attacking units by rank.
  TRecruits AttackingUnits() const;

  std::int32_t FromArea = 0;
  std::int32_t ToArea = 0;

  TCGLabel* L_To_Zona = nullptr;
  std::array<TCGLabel*, 9> L_Text{};  // L_Text1 to L_Text9
  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGImage*, 4> Img_Face_Unit{};
  std::array<TCGLabel*, 4> L_Name_Unit{};
  std::array<TCGLabel*, 4> L_From_Count_Unit{};
  std::array<TCGLabel*, 4> L_To_Count_Unit{};
  std::array<TCGButton*, 4> BTN_Move_Down_Unit{};
  std::array<TCGButton*, 4> BTN_Move_Up_Unit{};
  TCGButton* BTN_Shelling = nullptr;
  TCGImage* Resources_Comands1 = nullptr;
  TCGLabel* L_Cost1 = nullptr;
  TCGButton* BTN_Conquest = nullptr;
  TCGImage* Resources_Comands2 = nullptr;
  TCGLabel* L_Cost2 = nullptr;
  TCGImage* Logo_Attack = nullptr;
  TCGLabel* L_Attack_Stats = nullptr;
  TCGImage* Logo_Defend = nullptr;
  TCGLabel* L_Defend_Stats = nullptr;

private:
  TTroopRows Rows() const;
};

extern TForm_AtackPlan* Form_AtackPlan;

// The world screen's entry: the plan of an attack from zone AFrom on zone ATo, ACountJumps steps
// away, over the world screen.
void OpenAtackPlan(std::int32_t AFrom, std::int32_t ATo, std::int32_t ACountJumps);

TForm_AtackPlan* CreateAtackPlan(TComponent* AOwner);
