#pragma once
// Stateless rule helpers: the rule numbering and the psy installations. What the running game
// knows (a fraction's chosen rules) is passed in by the caller.

#include <array>
#include <cstdint>

class TScenarioSettingsInfo;

// Rules are numbered 1 to 20 over four levels of five branches. ARules holds the branch the
// fraction chose on levels 1 to 4. Rule 0 is no rule (false); a level outside 1..4 raises
// ERangeError.
bool GetCheckActiveRuleFractionBool(const std::array<std::int32_t, 4>& ARules, std::int32_t RuleIndex);

bool GetBrainPsyInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona);
bool GetBrainMixerInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona);
