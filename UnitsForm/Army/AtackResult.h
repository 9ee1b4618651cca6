#pragma once
// The battle result screen: both sides' units rank by rank before and after a battle; its next
// button leads to the battle end screen. Main thread only.

#include <array>
#include <cstdint>

#include "SharedGame/GameConstants.h"
#include "UnitsForm/Zone/ZoneScreen.h"

class TCGImage;

class TForm_AtackResult : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_AtackResult() override;
  void DesignLayout();

  // Zone AZona (1-based) on the end screen, and this screen's pictures and texts.
  void Inicialization(std::int32_t Zona);
  void InicializationStatic();
  // The counts before the battle.
  void InitCounts(const TRecruits& AAttackers, const TRecruits& ADefenders);
  // The end screen over this one; this one closes after it.
  void BTN_NextClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender) override;

  // One side's controls (0 the attacker, 1 the defender), by rank.
  struct TSide {
    TCGLabel* L_Fraction = nullptr;
    std::array<TCGImage*, 4> Img_MiniLogo{};
    std::array<TCGImage*, 4> Img_Face{};
    std::array<TCGLabel*, 4> L_Name{};
    std::array<TCGLabel*, 4> L_Was_Count{};
    std::array<TCGLabel*, 4> L_Now_Count{};
  };
  std::array<TSide, 2> Sides;
  std::array<TCGLabel*, 16> L_Text{};  // L_Text1 to L_Text16
  TCGButton* BTN_Next = nullptr;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TForm_AtackResult* Form_AtackResult;

TForm_AtackResult* CreateAtackResult(TComponent* AOwner);

// The module "fAtackResult": the mutants' raid, the attack on a zone and the clearing of a zone
// show themselves through the battle screens.
void AtackResultInitialize();
