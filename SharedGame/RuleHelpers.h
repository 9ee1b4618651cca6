#pragma once
// Stateless rule helpers on the scenario's trader files (":active:\Traders.ini" and
// ":active:\TraderGoods.ini"), the rule numbering and the psy installations. What the
// running game knows (the current day, a fraction's chosen rules and group trader) is
// passed in by the caller.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TScenarioInfo;
class TScenarioSettingsInfo;

// The trader's "Img".
std::string GetImgForTraderOverall(std::string_view TraderName);
// "Coef-" + BuyOrSell + "-" + ParamName: 0 for the text "False", else the real value (0 when
// it is no number).
double GetParamCoefTraderReal(std::string_view TraderName, std::string_view BuyOrSell, std::string_view ParamName);
// The trader's integer key, ADefault when the section or key is missing.
std::int32_t GetParamTraderInt(std::string_view TraderName, std::string_view ParamName, std::int32_t ADefault);
// Whether the trader can be reached on day ACurrentStep ("StartStep", "EndStep" 0 for none).
bool TraderIsEnabled(std::string_view ATrader, std::int32_t ACurrentStep);
// Whether ATrader sells the good AGoodName (":active:\TraderGoods.ini", default false).
bool TraderGoodIsEnableToBuy(std::string_view ATrader, std::string_view AGoodName);

// The trader with the best coefficient for selling (IsSell) or buying the good: the largest
// when selling, the smallest when buying, the earlier in the sorted list on a tie; "OtherGroup",
// unreachable traders and coefficients of 0 are left out, and when buying so are traders
// that do not sell the good ("YourGroup" asks under AGroupTrader, the fraction's own trader).
// Trader and Coef are set only when the result is true.
bool GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(const TScenarioInfo& AScenario, std::int32_t ACurrentStep,
                                                          std::string_view AGroupTrader, bool IsSell,
                                                          std::string_view GoodName, std::string& Trader,
                                                          float& Coef);

// Rules are numbered 1 to 20 over four levels of five branches. ARules holds the branch the
// fraction chose on levels 1 to 4. Rule 0 is no rule (false); a level outside 1..4 raises
// ERangeError.
bool GetCheckActiveRuleFractionBool(const std::array<std::int32_t, 4>& ARules, std::int32_t RuleIndex);

bool GetBrainPsyInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona);
bool GetBrainMixerInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona);
