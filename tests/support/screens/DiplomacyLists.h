#pragma once
// What the diplomacy screen shows of the other side's relations, as a player reads it.

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGScrollBox.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"

// The names of the fractions shown at war ("war:" first), then of the allies ("allies:" first).
inline std::vector<std::string> DiplomacyOtherSideShown() {
  std::vector<std::string> names;
  for (const TCGStackPanel* panel : {Form_Diplomacy->spOtherEnemy, Form_Diplomacy->spOtherAlliance}) {
    names.push_back(panel == Form_Diplomacy->spOtherEnemy ? "war:" : "allies:");
    for (const TControl* icon : panel->LeafControls())
      if (icon->Visible()) names.push_back(icon->Hint());
  }
  return names;
}
