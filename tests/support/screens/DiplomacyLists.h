#pragma once
// What the diplomacy screen shows of each side's relations, as a player reads it.

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGScrollBox.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"

// The names of the fractions one side shows at war ("war:" first), then of its allies ("allies:"
// first): the other side's (right) with AOther, else the left one's.
inline std::vector<std::string> DiplomacySideShown(bool AOther) {
  std::vector<std::string> names;
  const TCGStackPanel* enemies = AOther ? Form_Diplomacy->spOtherEnemy : Form_Diplomacy->spYourEnemy;
  const TCGStackPanel* allies = AOther ? Form_Diplomacy->spOtherAlliance : Form_Diplomacy->spYourAlliance;
  for (const TCGStackPanel* panel : {enemies, allies}) {
    names.push_back(panel == enemies ? "war:" : "allies:");
    for (const TControl* icon : panel->LeafControls())
      if (icon->Visible()) names.push_back(icon->Hint());
  }
  return names;
}

inline std::vector<std::string> DiplomacyOtherSideShown() { return DiplomacySideShown(true); }
