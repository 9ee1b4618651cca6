/*
 * Answers questions about traders, chosen rules, brain installations and bonuses, reading settings
 * and game data afresh on each call and keeping no state of its own. Trader questions come down to
 * keys in two ini files; the best-trader search joins them with the scenario's goods and trader
 * list. Overloads that take less than the full data fetch it from the fraction or the running game
 * and hand on to the fuller form, so each calculation stands in one place. The sums made here go
 * through CheckedAdd rather than plain addition.
 */
#include "SharedGame/RuleHelpers.h"

#include <vector>

#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ZoneData.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "core/Checked.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

constexpr std::string_view kTraders = ":active:\\Traders.ini";
constexpr std::string_view kTraderGoods = ":active:\\TraderGoods.ini";

}  // namespace

std::string GetImgForTraderOverall(std::string_view TraderName) {
  return DataPath(ReadSettingsStr(kTraders, TraderName, "Img"), "Traders.ini", TraderName, "Img");
}

double GetParamCoefTraderReal(std::string_view TraderName, std::string_view BuyOrSell, std::string_view ParamName) {
  const std::string key = "Coef-" + std::string(BuyOrSell) + "-" + std::string(ParamName);
  // The comparison is exact, so only this spelling returns early. The best-trader search takes 0
  // as "does not trade in this category" and leaves the trader out.
  if (ReadSettingsStr(kTraders, TraderName, key) == "False") return 0;
  return ReadSettingsReal(kTraders, TraderName, key);
}

std::int32_t GetParamTraderInt(std::string_view TraderName, std::string_view ParamName, std::int32_t ADefault) {
  return ReadSettingsIntWithDefault(kTraders, TraderName, ParamName, ADefault);
}

bool TraderIsEnabled(std::string_view ATrader, std::int32_t ACurrentStep) {
  // Both ends are inclusive: with StartStep 5 and EndStep 10 the trader is open on days 5 to 10
  // and closed on day 11. A missing key reads as 0, which sets no last day.
  if (ACurrentStep < GetParamTraderInt(ATrader, "StartStep", 0)) return false;
  const std::int32_t last = GetParamTraderInt(ATrader, "EndStep", 0);
  return last == 0 || ACurrentStep <= last;
}

bool TraderIsEnabled(std::string_view ATrader) {
  return TraderIsEnabled(ATrader, TGameEngine::RunningGame().CurrentStep());
}

bool TraderAvailableFor(std::string_view ATrader, const TFractionData& AFraction) {
  const std::int32_t need = GetParamTraderInt(ATrader, "Need", 0);
  if (need == 0) return true;
  // A zone the map lacks (a trader the scenario's list left out) is nobody's.
  const TGameData& game = AFraction.Game();
  // Zones are numbered from 1, and the range test has to come before GetZoneData. A negative
  // "Need" matches nobody. The owner is compared by address, so AFraction must be the object its
  // own game holds, not a copy of it.
  return need > 0 && need <= game.ZonesCount() && game.GetZoneData(need)->Owner() == &AFraction;
}

bool TraderGoodIsEnableToBuy(std::string_view ATrader, std::string_view AGoodName) {
  // Here the good is the section and the trader is the key, the reverse of Traders.ini, where the
  // trader is the section.
  return ReadSettingsBoolWithDefault(kTraderGoods, AGoodName, ATrader, false);
}

bool GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(const TScenarioInfo& AScenario, std::int32_t ACurrentStep,
                                                          std::string_view AGroupTrader, bool IsSell,
                                                          std::string_view GoodName, std::string& Trader,
                                                          float& Coef) {
  // Coefficients are kept per category, not per good. The lookup result is used at once, so
  // GoodName must be a good the scenario knows.
  const std::string& category = AScenario.GetGoodsByName(GoodName)->Category();
  // The keys are written from the trader's side: when the fraction sells, the trader buys. Selling
  // a good of category "Food" therefore reads "Coef-Buy-Food".
  const char* direction = IsSell ? "Buy" : "Sell";
  std::vector<std::pair<std::string, double>> kept;
  for (const std::string& name : AScenario.GetSortedTradersList()) {
    if (SameText(name, "OtherGroup") || !TraderIsEnabled(name, ACurrentStep)) continue;
    const double coef = GetParamCoefTraderReal(name, direction, category);
    if (coef == 0) continue;
    if (!IsSell) {
      // The swap serves the goods lookup alone; the coefficient is read, and the trader reported,
      // under the name "YourGroup".
      const std::string_view meant = SameText(name, "YourGroup") ? AGroupTrader : std::string_view(name);
      if (!TraderGoodIsEnableToBuy(meant, GoodName)) continue;
    }
    kept.emplace_back(name, coef);
  }
  if (kept.empty()) return false;
  std::size_t best = 0;
  // The strict comparisons keep the earlier entry on a tie. With coefficients 0.8, 1.2, 1.2
  // selling ends on index 1 and buying on index 0.
  for (std::size_t i = 1; i < kept.size(); ++i)
    if (IsSell ? kept[i].second > kept[best].second : kept[i].second < kept[best].second) best = i;
  // Zeros were dropped above, so this turns away a negative best; the negated form refuses a NaN
  // too. The output arguments are still untouched at this point.
  if (!(kept[best].second > 0)) return false;
  Trader = kept[best].first;
  Coef = static_cast<float>(kept[best].second);
  return true;
}

bool GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(const TFractionData& Fraction, bool IsSell,
                                                          std::string_view GoodName, std::string& Trader,
                                                          float& Coef) {
  const TGameData& game = Fraction.Game();
  return GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(game.Scenario(), game.CurrentStep(),
                                                             Fraction.GroupTrader(), IsSell, GoodName, Trader, Coef);
}

bool GetCheckActiveRuleFractionBool(const std::array<std::int32_t, 4>& ARules, std::int32_t RuleIndex) {
  // Rule 13 gives level 12 / 5 + 1 = 3 and branch 12 % 5 + 1 = 3. Rule 0 gives level 1 and branch
  // 0, because integer division truncates toward zero, so it passes the range check without
  // throwing. Rule 21 gives level 5 and throws; the check must stay ahead of the array access.
  const std::int32_t level = (RuleIndex - 1) / 5 + 1;
  const std::int32_t branch = (RuleIndex - 1) % 5 + 1;
  if (level < 1 || level > 4) throw ERangeError();
  return ARules[static_cast<std::size_t>(level - 1)] == branch;
}

bool GetBrainPsyInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona) {
  // With the installation switched off the zone number is not looked at, so a based zone left in
  // the settings has no effect.
  return AConstants.BrainPsy() && Zona == AConstants.BrainPsyBasedZona();
}

bool GetBrainMixerInThisZonaBasedBool(const TScenarioSettingsInfo& AConstants, std::int32_t Zona) {
  return AConstants.BrainMixer() && Zona == AConstants.BrainMixerBasedZona();
}

bool GetCheckActiveRuleFractionBool(const TFractionData& Fraction, std::int32_t RuleIndex) {
  return GetCheckActiveRuleFractionBool(Fraction.RuleBranches(), RuleIndex);
}

std::int32_t GetAllCountSelectUnitOfFractionInt(const TFractionData& Fraction, TTypeRecruit numUnit) {
  std::int32_t result = 0;
  for (const TZoneData* zone : Fraction.Zones()) result = CheckedAdd(result, zone->Troops()[numUnit]);
  return result;
}

bool CheckLinkZonaForDiplomacyFraction(const TFractionData& FromFraction, const TFractionData& ToFraction) {
  // Stops at the first link found. Swapping the arguments can change the answer, so a caller that
  // wants a border in either direction has to ask twice.
  for (const TZoneData* zone : FromFraction.Zones())
    for (const TZoneData* target : zone->OutgoingZones())
      if (target->Owner() == &ToFraction) return true;
  return false;
}

std::int32_t GetAllBonusForSendSpy(const TFractionData& Fraction, const TZoneData& Zona) {
  return CheckedAdd(Fraction.BonusSpy(), Zona.GetBonusForEnemySpy());
}

namespace {

// Adds the upgrades of the group to AStart and passes that sum on as the starting value for the
// other sources. AField is a pointer to member that picks the bonus to add up, so one helper
// serves parts, cash and commands.
std::int32_t BonusWithoutZone(const TFractionData& AFraction, std::int32_t AStart, std::string_view AUpgradeGroup,
                              std::int32_t TBonusesList::*AField) {
  return AFraction.SumBonusSources(CheckedAdd(AStart, AFraction.GetSummaBonusOfUpgrade(AUpgradeGroup)), AField);
}

std::int32_t BonusWithoutZone(std::int32_t AFractionIndex, std::int32_t AStart, std::string_view AUpgradeGroup,
                              std::int32_t TBonusesList::*AField) {
  return BonusWithoutZone(*TGameEngine::RunningGame().GetFractionData(AFractionIndex), AStart, AUpgradeGroup, AField);
}

}  // namespace

std::int32_t GetBonusBootyPartsWithoutZoneInt(const TFractionData& Fraction) {
  return BonusWithoutZone(Fraction, 0, "UpPartCountAfterKillMuntant", &TBonusesList::BootyParts);
}

std::int32_t GetBonusBootyCashWithoutZoneInt(const TFractionData& Fraction) {
  return BonusWithoutZone(Fraction, 0, "UpCashCountAfterKillDrifter", &TBonusesList::BootyCash);
}

std::int32_t GetBonusBootyPartsWithoutZoneInt(std::int32_t FractionIndex) {
  return GetBonusBootyPartsWithoutZoneInt(*TGameEngine::RunningGame().GetFractionData(FractionIndex));
}

std::int32_t GetBonusBootyCashWithoutZoneInt(std::int32_t FractionIndex) {
  return GetBonusBootyCashWithoutZoneInt(*TGameEngine::RunningGame().GetFractionData(FractionIndex));
}

std::int32_t GetBonusComandsWithoutZoneInt(std::int32_t FractionIndex) {
  // The growth is the starting value, not a separate term: with growth 10 and upgrades worth 3,
  // SumBonusSources begins at 13.
  const std::int32_t growth =
      TGameEngine::RunningGame().GetFractionData(FractionIndex)->Info().CommandResourceGrowth();
  return BonusWithoutZone(FractionIndex, growth, "UpCRCountComming", &TBonusesList::Commands);
}

std::int32_t GetBonusComandsAllBuildAllZoneInt(std::int32_t FractionIndex) {
  std::int32_t result = 0;
  for (const TZoneData* zone : TGameEngine::RunningGame().GetFractionData(FractionIndex)->Zones())
    result = CheckedAdd(result, zone->GetBuildBonusCommands());
  return result;
}

std::int32_t GetBonusForProductivityWorkshopIntWithoutZoneInt(const TFractionData& Fraction) {
  return CheckedAdd(Fraction.GetSummaBonusOfUpgrade("ImprovementProductivityWorkshop"),
                    Fraction.Game().Constants().BasedImprovementProductivityWorkshop());
}

bool GetAICanUseDiplomacyBool(std::int32_t FractionIndex) {
  const TGameData& game = TGameEngine::RunningGame();
  const TFractionKnownData* known = game.GetFractionData(FractionIndex)->KnownData();
  // The return line goes through AI() without a test of its own, so both pointers must be set by
  // then.
  TV_ASSERT(known && known->AI(), "Only a fraction the computer plays asks for its diplomacy period");
  // A period of 3 allows days 3, 6, 9 and so on, and day 0 as well. The period must not be 0,
  // since the remainder would divide by it.
  return game.CurrentStep() % known->AI()->Diplomacy().CanEveryStep == 0;
}
