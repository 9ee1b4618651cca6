#pragma once
// The battle end screen: the zone fought for, the kind of battle and its outcome, what the
// attack spent and the booty (to a defender what his battle spent and what he lost with his
// main base), after the battle result screen. Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SharedGame/OrderedTextDictionary.h"
#include "UnitsForm/Zone/ZoneScreen.h"

class TCGImage;
class TCGScrollBox;
class TZoneInfo;

// One icon of the booty grid.
struct TBootyIcon {
  std::string Good;  // identifier
  std::int32_t Amount = 0;
  std::int32_t Column = 0;
  std::int32_t Row = 0;
  bool operator==(const TBootyIcon&) const = default;
};

// The booty grid of a box AWidth x AHeight whose horizontal bar's buttons are AScrollBar high.
// AFixed: the goods the battle itself counts (with its amounts), placed in row 0 when the sum
// with the extra booty's entry of the same good is above 0. AExtra (may be null): the goods of
// a fallen main base, each but those of AFixed placed after them, rows filled to a width that
// lets them fit the box's height. At least one column and one row whatever the box's size.
std::vector<TBootyIcon> BootyIcons(const std::vector<std::pair<std::string, std::int32_t>>& AFixed,
                                   const TOrderedTextDictionary<std::int32_t>* AExtra, std::int32_t AWidth,
                                   std::int32_t AHeight, std::int32_t AScrollBar);

class TForm_AtackEnd : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_AtackEnd() override;
  void DesignLayout();

  // The zone fought for: its picture and its name.
  void LoadingZonaForAtackEndForm(const TZoneInfo& AZone);
  // The pictures and texts; what the attack spent, with its heading, only for the attacker. The
  // grid's heading says what it holds: the attacker's booty, or what a defender's battle spent.
  void Inicialization(bool IsAttack);
  void InicializationStatic();
  // Frees the booty icons of both groups, the last first.
  void FreeResourceList();
  // The booty panel's two groups, side by side: AGoods with ABooty (may be null) in ScrollBox1
  // under L_Text2 (placed by BootyIcons), and ALost (may be null), the goods a defender lost with
  // his main base, in ScrollBox2 under L_Text3. A group without an icon shows no heading and
  // leaves its room to the other; a good the scenario lacks is reported and left out.
  void ShowBooty(const std::vector<std::pair<std::string, std::int32_t>>& AGoods,
                 const TOrderedTextDictionary<std::int32_t>* ABooty, const TOrderedTextDictionary<std::int32_t>* ALost);
  // How far the booty's pictures stand in from the panel's side: as far as its caption.
  std::int32_t BootyMargin() const;
  void BTN_NextClick(TObject* Sender);
  // Esc does what the next button does.
  void BTN_BackClick(TObject* Sender) override;

  TCGImage* Img_Logo_Zona = nullptr;
  TCGLabel* L_Zona_Name = nullptr;
  TCGLabel* L_TypeAtack = nullptr;
  TCGLabel* L_Status = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGImage* Resource_Supplies = nullptr;
  TCGLabel* L_Supplies = nullptr;
  TCGImage* Resource_Medic = nullptr;
  TCGLabel* L_Medic = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGScrollBox* ScrollBox1 = nullptr;
  TCGLabel* L_Text3 = nullptr;        // the heading of what a defender lost with his main base
  TCGScrollBox* ScrollBox2 = nullptr;  // those goods; it keeps the panel's right edge
  TCGButton* BTN_Next = nullptr;

private:
  // One group's icons in ABox, in from its side by the margin; how many were shown.
  std::int32_t ShowIcons(TCGScrollBox& ABox, const std::vector<TBootyIcon>& AIcons);
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TForm_AtackEnd* Form_AtackEnd;

TForm_AtackEnd* CreateAtackEnd(TComponent* AOwner);
