#pragma once
// The choice of troops on the screens that split a zone's units of each rank between those that
// stay and those that go (the attack plan, the army move, the mutant clearing): the arrows, whose
// counts live in the labels' captions, and the supplies the chosen troops need. Main thread only.

#include <array>
#include <cstddef>

#include "CustomGraphicVCL/Controls.h"
#include "SharedGame/GameConstants.h"

class TCGLabel;
class TFractionData;

// One rank's labels: the units that stay, those that go, and (may be null) the destination's
// count, which follows those that go.
struct TTroopRow {
  TCGLabel* Stay = nullptr;
  TCGLabel* Go = nullptr;
  TCGLabel* Target = nullptr;
};
using TTroopRows = std::array<TTroopRow, 4>;

// A press of AButton on rank ARank's down arrow (AGo: units go) or up arrow (units come back):
// the left button moves one unit, the right button the whole rank, the middle button every rank.
void PressTroopArrow(const TTroopRows& ARows, std::size_t ARank, bool AGo, TMouseButton AButton);

// The supplies AUnits of AFraction's ranks use for one shot each: the units times the
// consumption of their rank's weapon.
std::int32_t SuppliesNeeded(const TFractionData& AFraction, const TRecruits& AUnits);
// AUnits of the active player's ranks would shoot with fewer supplies than they need: the
// player is asked whether to go on; true to go on (also when nothing lacks).
bool ConfirmSupplies(const TRecruits& AUnits);
