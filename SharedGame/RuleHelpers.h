#pragma once
// Stateless rule helpers: the scenario's trader files (":active:\Traders.ini" and
// ":active:\TraderGoods.ini"), the rule numbering, the psy installations, and the bonuses,
// counts and tests on the running game. The forms that take a fraction read its own game;
// the forms that take a fraction index or nothing read the engine holder's running game.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "SharedGame/GameConstants.h"

class TFractionData;
class TScenarioInfo;
class TScenarioSettingsInfo;
class TZoneData;

// The trader's "Img".
std::string GetImgForTraderOverall(std::string_view TraderName);
// "Coef-" + BuyOrSell + "-" + ParamName: 0 for the text "False", else the real value (0 when
// it is no number).
double GetParamCoefTraderReal(std::string_view TraderName, std::string_view BuyOrSell, std::string_view ParamName);
// The trader's integer key, ADefault when the section or key is missing.
std::int32_t GetParamTraderInt(std::string_view TraderName, std::string_view ParamName, std::int32_t ADefault);
// Whether the trader can be reached on day ACurrentStep ("StartStep", "EndStep" 0 for none).
bool TraderIsEnabled(std::string_view ATrader, std::int32_t ACurrentStep);
// The same on the running game's current day.
bool TraderIsEnabled(std::string_view ATrader);
// Whether AFraction may reach the trader: its "Need" zone (0 for none) is AFraction's; a zone
// the map lacks is nobody's.
bool TraderAvailableFor(std::string_view ATrader, const TFractionData& AFraction);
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
// The same for Fraction on its game's current day.
bool GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(const TFractionData& Fraction, bool IsSell,
                                                          std::string_view GoodName, std::string& Trader,
                                                          float& Coef);

// Rules are numbered 1 to 20 over four levels of five branches. ARules holds the branch the
// fraction chose on levels 1 to 4. Rule 0 is no rule (false); a level outside 1..4 raises
// ERangeError.
bool GetCheckActiveRuleFractionBool(const std::array<std::int32_t, 4>& ARules, std::int32_t RuleIndex);
bool GetCheckActiveRuleFractionBool(const TFractionData& Fraction, std::int32_t RuleIndex);

bool GetBrainPsyInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona);
bool GetBrainMixerInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona);

// --- the running game ------------------------------------------------------------------------

// The fraction's troops of one rank over all its zones.
std::int32_t GetAllCountSelectUnitOfFractionInt(const TFractionData& Fraction, TTypeRecruit numUnit);
// The border test of diplomacy, directed: some zone of FromFraction links out to a zone of
// ToFraction.
bool CheckLinkZonaForDiplomacyFraction(const TFractionData& FromFraction, const TFractionData& ToFraction);
// The fraction's spy bonus plus the zone's defence against spies.
std::int32_t GetAllBonusForSendSpy(const TFractionData& Fraction, const TZoneData& Zona);
// The fraction's bonuses that do not depend on a zone: its upgrades of the group, then its
// leader, advisor, ideology and four rules (commands start from its command growth).
std::int32_t GetBonusBootyPartsWithoutZoneInt(std::int32_t FractionIndex);
std::int32_t GetBonusBootyCashWithoutZoneInt(std::int32_t FractionIndex);
// The same for a fraction of any game (a battle reads the fractions it was given).
std::int32_t GetBonusBootyPartsWithoutZoneInt(const TFractionData& Fraction);
std::int32_t GetBonusBootyCashWithoutZoneInt(const TFractionData& Fraction);
std::int32_t GetBonusComandsWithoutZoneInt(std::int32_t FractionIndex);
// The command points the buildings in every zone of the fraction give.
std::int32_t GetBonusComandsAllBuildAllZoneInt(std::int32_t FractionIndex);
// The workshop upgrades of the fraction plus the scenario's base productivity.
std::int32_t GetBonusForProductivityWorkshopIntWithoutZoneInt(const TFractionData& Fraction);
// Whether a computer fraction may act in diplomacy today: the day is a multiple of its AI
// profile's diplomacy period. The fraction must have its known data.
bool GetAICanUseDiplomacyBool(std::int32_t FractionIndex);
