#include "SharedGame/RuleHelpers.h"

#include "SharedGame/ScenarioConstants.h"
#include "services/core/SysUtils.h"

bool GetCheckActiveRuleFractionBool(const std::array<std::int32_t, 4>& ARules, std::int32_t RuleIndex) {
  const std::int32_t level = (RuleIndex - 1) / 5 + 1;
  const std::int32_t branch = (RuleIndex - 1) % 5 + 1;
  if (level < 1 || level > 4) throw ERangeError();
  return ARules[static_cast<std::size_t>(level - 1)] == branch;
}

bool GetBrainPsyInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona) {
  return AConstants.BrainPsy() && Zona == AConstants.BrainPsyBasedZona();
}

bool GetBrainMixerInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona) {
  return AConstants.BrainMixer() && Zona == AConstants.BrainMixerBasedZona();
}
