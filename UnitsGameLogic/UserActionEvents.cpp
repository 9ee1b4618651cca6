/*
 * Carries out the orders a player gives: advisor, ideology, hiring, re-equipping, upgrades, rules,
 * workshop and trade. For each order CheckResources gathers the reasons against it, an empty text
 * meaning that it may run, and DoProcess then changes the fraction, largely relying on that check.
 * Where a price or count is kept in the event, it has to be worked out before DoProcess spends it.
 * ProcessConvertation streams what was ordered, ProcessProcessedData what came of it. Trades
 * depend on an earlier event: a trader contact leaves its outcome in the history, where
 * TTradeEvent looks it up.
 */
#include "UnitsGameLogic/UserActionEvents.h"

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/RuleInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/GameStream.h"
#include "core/SysUtils.h"

namespace {

using C = TGameDataConverter;
using R = TFractionResources;

}  // namespace

// Joins reasons with a carriage return and puts none before the first: "A" and then "B" give
// "A\rB". Callers start from an empty text, so a result that is still empty means no objection.
void AddRefusal(std::string& AResult, std::string_view AReason) {
  if (!AResult.empty()) AResult += '\r';
  AResult += AReason;
}

void AddShortage(std::string& AResult, std::string_view AName) { AddRefusal(AResult, GetNotEnoughMessage(AName)); }

// --- on a zone ---------------------------------------------------------------------------

void TOnZoneEvent::SetZone(TZoneData* Value) {
  // Null is accepted and clears the zone; a zone of another owner than the event's creator is a
  // programming error here, not a refusal shown to the player.
  if (Value && Value->Owner() != FEventCreator) AssertionFailed(OwnershipText(Value, FEventCreator), __FILE__, __LINE__);
  FZone = Value;
}

// Fills FZone directly instead of through SetZone, so the owner is not asserted on reading. That
// is why the checks of the zone orders compare the owner themselves.
void TOnZoneEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  // A saved event keeps its zone even when the zone has changed hands since.
  C::ProcessValue(AStream, "Zone", FZone, IsRead);
}

// --- advisor -----------------------------------------------------------------------------

void TAdvisorSetEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  // One function serves both directions, with IsRead choosing between them, so a field added here
  // is written and read alike.
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Advisor", FAdvisor, IsRead);
}

// Without a creator there is nobody to ask for enabled advisors or command points, so the check
// ends at once. Otherwise both objections are gathered and can appear together.
std::string TAdvisorSetEvent::CheckResources() {
  std::string result;
  if (!FEventCreator) return GameText("[Other].Exception_24");
  // An advisor the scenario lacks (a peer's event) is no more available than a disabled one.
  const TAdvisorInfo* advisor = TGameEngine::RunningScenario().Advisors().Find(FAdvisor);
  if (!advisor || !FEventCreator->Game().GetIsAdvisorEnabled(advisor)) AddRefusal(result, GameText("[Other].Exception_24"));
  if (FEventCreator->GetResources(R::frCommands) < FEventCreator->GetCostCPAdvisor()) AddShortage(result, kCommands);
  return result;
}

void TAdvisorSetEvent::DoProcess() {
  const TAdvisorInfo* advisor = TGameEngine::RunningScenario().GetAdvisorByName(FAdvisor);
  // The price is that of the advisor still in office.
  Spend(*FEventCreator, R::frCommands, FEventCreator->GetCostCPAdvisor());
  // Has to stay after the payment, since GetCostCPAdvisor is asked of the fraction and would
  // otherwise see the new advisor.
  FEventCreator->SetAdvisor(advisor);
}

std::string TAdvisorSetEvent::GetMessage() const {
  return KeyWith("[Form_Advisor].LT_1", {TitleOf(TGameEngine::RunningScenario().Advisors(), FAdvisor)});
}

// --- ideology ----------------------------------------------------------------------------

std::int32_t TIdeologySetEvent::GetCost(const TFractionData& AFraction, std::string_view AIdeology) {
  // The better the ideology already stands with the fraction, the cheaper the change, and the
  // upgrade bonus scales the rest in percent. With 40 percent and a bonus of -25 the product is 60
  // * 75 = 4500 and the cost 45. At 100 percent the product is 0, and the floor below still
  // charges 1.
  const std::int32_t percent = AFraction.GetIdeologyPercent(AIdeology);
  const std::int32_t bonus = AFraction.GetSummaBonusOfUpgrade("IdeologyChangeBonus");
  const std::int32_t product = CheckedMul(CheckedSub(100, percent), CheckedAdd(100, bonus));
  const std::int32_t cost = Round32(static_cast<long double>(product) / 100);
  return cost <= 0 ? 1 : cost;
}

std::int32_t TIdeologySetEvent::GetDetailLevel() const { return IsEventCreator() ? 1 : 2; }

// The cost is stored as a result because it depends on the ideology percent and upgrades of the
// moment, which may differ when the event is shown later.
void TIdeologySetEvent::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "Cost", FCost, IsRead);
}

void TIdeologySetEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Ideology", FIdeology, IsRead);
}

// Works out the price from the fraction's present state and keeps it in FCost, for the check, the
// payment and the stream. Without a creator the old value stays.
void TIdeologySetEvent::PostProcess() {
  if (!FEventCreator) return;
  const TIdeologyInfo* ideology = TGameEngine::RunningScenario().GetIdeologyByName(FIdeology);
  FCost = GetCost(*FEventCreator, ideology->Identificator());
}

// Refreshes FCost before comparing, so the check does not depend on a price worked out earlier,
// when the percent or the bonus may have been different.
std::string TIdeologySetEvent::CheckResources() {
  if (!FEventCreator) return GetNotEnoughMessage(kCommands);
  PostProcess();
  std::string result;
  if (FEventCreator->GetResources(R::frCommands) < FCost) AddShortage(result, kCommands);
  return result;
}

void TIdeologySetEvent::DoProcess() {
  // The order of these two steps does not affect the price: FCost was fixed beforehand and is not
  // worked out again after the switch.
  FEventCreator->SetIdeology(TGameEngine::RunningScenario().GetIdeologyByName(FIdeology));
  Spend(*FEventCreator, R::frCommands, FCost);
}

// With fog of war on, a change of ideology is logged just for its creator; without it, the detail
// level alone decides.
bool TIdeologySetEvent::NeedAddToLog() const {
  if (!IsRightDetailLevel()) return false;
  return !Constants().FogOfWar() || IsEventCreator();
}

std::string TIdeologySetEvent::GetMessage() const {
  return KeyWith("[Form_Ideology].LT_1", {TitleOf(TGameEngine::RunningScenario().Ideologies(), FIdeology)});
}

// --- hiring and dismissing ---------------------------------------------------------------

void TBuyUnitEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnZoneEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Unit", FUnit, IsRead);
}

std::string TBuyUnitEvent::CheckResources() {
  // A peer's or a save's event may name a zone that is not the creator's.
  if (std::string refusal = ZoneOwnerRefusal(FZone, FEventCreator); !refusal.empty()) return refusal;
  const TFractionData& fraction = *FEventCreator;
  // The weapon and armour come from the fraction's own template, which TRearmEvent rewrites, so
  // re-equipping a unit type also changes what later hires of it use up.
  const TUnitTemplate& unit = fraction.UnitTemplates(FUnit);
  std::string result;
  if (!FZone->IsEnabledRecruting()) AddRefusal(result, GameText("[Other].Exception_25"));
  if (fraction.GetResources(R::frMoney) < fraction.GetCostOfUnit(FUnit)) AddShortage(result, kMoney);
  if (!fraction.HasStock(unit.Weapon, 1)) AddShortage(result, unit.Weapon);
  if (!fraction.HasStock(unit.Armor, 1)) AddShortage(result, unit.Armor);
  // The recruits themselves are a stock good under the unit type's name, so a hire needs one of
  // them besides the money, the weapon and the armour.
  if (fraction.GetStock(UnitTypes[FUnit]) <= 0) AddShortage(result, UnitTypes[FUnit]);
  return result;
}

// Cost and template are read afresh rather than kept from the check, so anything that changes them
// between the two steps changes what is paid. The zone gains its unit after the fraction has paid
// for it.
void TBuyUnitEvent::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  const TUnitTemplate& unit = fraction.UnitTemplates(FUnit);
  Spend(fraction, R::frMoney, fraction.GetCostOfUnit(FUnit));
  fraction.TakeStock(UnitTypes[FUnit], 1);
  fraction.TakeStock(unit.Weapon, 1);
  fraction.TakeStock(unit.Armor, 1);
  FZone->UpdateTroops(FUnit, 1);
}

std::string TBuyUnitEvent::GetMessage() const {
  // A message can be asked for without a creator; the title is then left empty instead of reading
  // a template through null.
  const std::string title = FEventCreator ? FEventCreator->UnitTemplates(FUnit).Title : std::string();
  return KeyWith("[GameLog].LT_14", {title, 1, ZoneTitle(FZone)});
}

std::string TDisbandUnitEvent::CheckResources() {
  // The single space is a refusal without visible words: callers see a non-empty text, yet there
  // is nothing to explain. Testing the zone first also keeps the troop count from being read
  // through null.
  if (!FZone || FZone->Troops()[FUnit] <= 0) return " ";
  if (FZone->Owner() != FEventCreator) return OwnershipText(FZone, FEventCreator);
  return {};
}

// Gives back one weapon and one armour of the present template. The money and the recruit spent on
// hiring are not returned, so hiring and then dismissing a unit is a net loss.
void TDisbandUnitEvent::DoProcess() {
  TV_ASSERT(FZone->Troops()[FUnit] > 0, "Попытка уволить несуществующий отряд!");
  TFractionData& fraction = *FEventCreator;
  const TUnitTemplate& unit = fraction.UnitTemplates(FUnit);
  fraction.AddStock(unit.Weapon, 1);
  fraction.AddStock(unit.Armor, 1);
  FZone->UpdateTroops(FUnit, -1);
}

std::string TDisbandUnitEvent::GetMessage() const {
  const std::string title = FEventCreator ? FEventCreator->UnitTemplates(FUnit).Title : std::string();
  return KeyWith("[GameLog].LT_16", {title, 1, ZoneTitle(FZone)});
}

// --- re-equipping ------------------------------------------------------------------------

std::int32_t TRearmEvent::GetCost(const TFractionData& AFraction, std::int32_t AUnitCount) {
  // Each unit costs one command point, scaled by the bonus in percent: 30 units with a bonus of
  // -50 give 30 * 50 / 100 = 15. A result of 0 or less, as with no units at all, is raised to 1.
  const std::int32_t factor = CheckedAdd(100, AFraction.GetSummaBonusOfUpgrade("RearmBonus"));
  const std::int32_t cost = Round32(static_cast<long double>(CheckedMul(AUnitCount, factor)) / 100);
  return cost <= 0 ? 1 : cost;
}

// Both numbers describe the army at the time of the order; hires and losses afterwards would give
// others, so they are stored and not recounted on reading.
void TRearmEvent::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "UnitCount", FUnitCount, IsRead);
  C::ProcessValue(AStream, "Cost", FCost, IsRead);
}

void TRearmEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Armor", FArmor, IsRead);
  C::ProcessValue(AStream, "Weapon", FWeapon, IsRead);
  C::ProcessValue(AStream, "Face", FFace, IsRead);
  C::ProcessValue(AStream, "Unit", FUnit, IsRead);
}

// The count must come first because the cost is derived from it. DoProcess uses both as they stand
// here, so equipment is exchanged for exactly the number that was priced.
void TRearmEvent::PostProcess() {
  if (!FEventCreator) return;
  FUnitCount = GetAllCountSelectUnitOfFractionInt(*FEventCreator, FUnit);
  FCost = GetCost(*FEventCreator, FUnitCount);
}

std::string TRearmEvent::CheckResources() {
  // The scenario's rule is tested ahead of everything else, so a game with re-equipping turned off
  // gives this one reason and no shortages.
  if (Constants().RearmRule() == TRearmRule::trrDisabled) return GameText("[Form_Rearm].DisableRearm");
  if (!FEventCreator) return GetNotEnoughMessage(kCommands);
  PostProcess();
  std::string result;
  if (FEventCreator->GetResources(R::frCommands) < FCost) AddShortage(result, kCommands);
  // An empty name means that this piece is kept. Otherwise the stock must cover every unit
  // counted: 30 units need 30 new pieces, and the old ones cannot be counted towards them.
  if (!FArmor.empty() && !FEventCreator->HasStock(FArmor, FUnitCount)) AddShortage(result, FArmor);
  if (!FWeapon.empty() && !FEventCreator->HasStock(FWeapon, FUnitCount)) AddShortage(result, FWeapon);
  return result;
}

void TRearmEvent::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  TUnitTemplate& unit = fraction.UnitTemplates(FUnit);
  // The old armour's name is read from the template, so its pieces must go back to stock before
  // the name is overwritten; reversed, the new armour would be returned and the old lost. The
  // weapon below follows the same order.
  if (!FArmor.empty()) {
    fraction.TakeStock(FArmor, FUnitCount);
    fraction.AddStock(unit.Armor, FUnitCount);
    unit.Armor = FArmor;
  }
  if (!FWeapon.empty()) {
    fraction.TakeStock(FWeapon, FUnitCount);
    fraction.AddStock(unit.Weapon, FUnitCount);
    unit.Weapon = FWeapon;
  }
  Spend(fraction, R::frCommands, FCost);
  // The template is shared by all of the fraction's units of this type, so one assignment changes
  // the picture for all of them. It happens even when neither armour nor weapon was named.
  unit.Image = FFace;
}

bool TRearmEvent::NeedAddToLog() const { return GetDebugStatus() && IsRightDetailLevel(); }

std::string TRearmEvent::GetMessage() const { return GameText("[GameLog].FT_5"); }

// --- upgrades ----------------------------------------------------------------------------

void TTechnologyUpgrade::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Tech", FTech, IsRead);
}

std::string TTechnologyUpgrade::CheckResources() {
  const TUpgradeInfo* upgrade = TGameEngine::RunningScenario().GetUpgradeByName(FTech);
  if (!FEventCreator) return GetNotEnoughMessage(kMoney);
  std::string result;
  // Only the direct parent is looked at; ancestors further up are not tested here.
  if (upgrade->HasParent() && !FEventCreator->HasUpgrade(upgrade->ParentUpgrade()))
    AddRefusal(result, GameText("[Common_Strings].NeedOtherUpgrade"));
  if (FEventCreator->GetResources(R::frMoney) < upgrade->CostMoney()) AddShortage(result, kMoney);
  if (FEventCreator->GetResources(R::frCommands) < upgrade->CostCommands()) AddShortage(result, kCommands);
  return result;
}

// Both prices are the scenario's fixed ones, with no bonus of the fraction applied, so adding the
// upgrade before paying does not alter them.
void TTechnologyUpgrade::DoProcess() {
  const TUpgradeInfo* upgrade = TGameEngine::RunningScenario().GetUpgradeByName(FTech);
  FEventCreator->AddUpgrade(FTech);
  Spend(*FEventCreator, R::frMoney, upgrade->CostMoney());
  Spend(*FEventCreator, R::frCommands, upgrade->CostCommands());
}

std::string TTechnologyUpgrade::GetMessage() const {
  return KeyWith("[Form_Tech].LT_1", {TitleOf(TGameEngine::RunningScenario().Upgrades(), FTech)});
}

// --- rules -------------------------------------------------------------------------------

void TFractionRules::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Rule", FRule, IsRead);
  // Level and Branch are used to address the fraction's rules and the scenario's rule table, so a
  // number outside 1 to 20 is stopped while reading, before either is asked for.
  if (IsRead && (FRule < 1 || FRule > 20)) throw ERangeError();
}

std::string TFractionRules::CheckResources() {
  // Tested again because an event built in the program has not passed through reading. It raises
  // an error instead of returning a refusal, as no choice on offer leads to such a number.
  if (FRule < 1 || FRule > 20) throw ERangeError();
  if (!FEventCreator) return GetNotEnoughMessage(kCommands);
  std::string result;
  // Choosing the branch already in force at this level is refused, otherwise the player would pay
  // command points for no change.
  if (FEventCreator->Rules(Level()) == Branch()) AddRefusal(result, GameText("[Form_Rules].Text1"));
  if (FEventCreator->GetResources(R::frCommands) < Constants().BasedCostNewRule()) AddShortage(result, kCommands);
  return result;
}

void TFractionRules::DoProcess() {
  FEventCreator->SetRule(Level(), Branch());
  Spend(*FEventCreator, R::frCommands, Constants().BasedCostNewRule());
}

std::string TFractionRules::GetMessage() const {
  // Building a message does not raise an error for a number out of range: the table is left alone
  // and the title stays empty.
  const std::string title =
      FRule >= 1 && FRule <= 20 ? TGameEngine::RunningScenario().Rules().Rule(Level(), Branch()).Title() : std::string();
  return KeyWith("[Form_Rules].LT_1", {title});
}

// --- the workshop ------------------------------------------------------------------------

std::int32_t TUpgradeItemEvent::CommandsCount() { return Constants().BasedCostForUpgradeAmmoComands(); }

// Without a receipt there is nothing to price, so the cost is 0; callers may ask before one has
// been chosen.
std::int32_t TUpgradeItemEvent::GetCostForUpgrade() const {
  return FReceipt ? GetCostForUpgrade(*FReceipt, FProcessedCount) : 0;
}

// The money price rests on the second ingredient alone, and on its cost per piece, not on the
// quantity the receipt asks for. With a cost of 40, a factor of 2 and 5 items it is 40 * 2 * 5 =
// 400. An empty second slot makes the work free of money. Rounding is done once, on the total.
std::int32_t TUpgradeItemEvent::GetCostForUpgrade(const TReceipt& AReceipt, std::int32_t ACount) {
  const TGoodsInfo* second = AReceipt.UpgradeResources()[1].Resource();
  const long double cost = second ? second->Cost() : 0;
  return Round32(cost * Constants().BasedCostForUpgradeAmmoMoney() * ACount);
}

// The output per workshop times the number of workshops, less what has already been processed: 10
// * 3 - 12 leaves 18. It turns negative when workshops are lost after they were used, and then
// every positive order is refused.
std::int32_t TUpgradeItemEvent::RemainingCapacity(const TFractionData& AFraction) {
  return CheckedSub(CheckedMul(GetBonusForProductivityWorkshopIntWithoutZoneInt(AFraction), AFraction.WorkShopCount()),
                    AFraction.ProcessedItemCount());
}

void TUpgradeItemEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "ProcessedCount", FProcessedCount, IsRead);
  C::ProcessValue(AStream, "Receipt", FReceipt, IsRead);
}

std::string TUpgradeItemEvent::CheckResources() {
  // A missing receipt is a programming error and not a refusal, since the price, the buildings and
  // the ingredients are all read from it.
  TV_ASSERT(FReceipt, "A workshop order needs a receipt");
  if (!FEventCreator) return GetNotEnoughMessage(kCommands);
  const TFractionData& fraction = *FEventCreator;
  std::string result;
  // The check goes on after this refusal, so the player sees all that stands in the way at once.
  if (FProcessedCount <= 0) AddRefusal(result, GameText("[Form_AmmoUp].Message_2"));
  if (fraction.GetResources(R::frCommands) < CommandsCount()) AddShortage(result, kCommands);
  if (fraction.GetResources(R::frMoney) < GetCostForUpgrade()) AddShortage(result, kMoney);
  if (RemainingCapacity(fraction) < FProcessedCount) AddRefusal(result, GameText("[Form_AmmoUp].Message_1"));
  // Each missing building adds its own line to the refusal.
  for (const TBuildInfo* building : FReceipt->RequiredBuildings())
    if (!fraction.HasBuilding(building)) AddRefusal(result, KeyWith("[Form_AmmoUp].Message_70", {building->Title()}));
  // Unused ingredient slots hold no resource and are skipped. The need grows with the order: 2
  // pieces per item and 5 items take 10 from stock.
  for (const TResourceQuantity& input : FReceipt->UpgradeResources())
    if (input.Resource() && !fraction.HasStock(input.Resource()->Identificator(), CheckedMul(input.Quantity(), FProcessedCount)))
      AddShortage(result, input.Resource()->Identificator());
  return result;
}

void TUpgradeItemEvent::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  // Must use the same product of quantity and count as the check, or the stock tested there would
  // not be the stock taken here.
  for (const TResourceQuantity& input : FReceipt->UpgradeResources())
    if (input.Resource()) fraction.TakeStock(input.Resource()->Identificator(), CheckedMul(input.Quantity(), FProcessedCount));
  const TResourceQuantity& product = FReceipt->ResultResource();
  if (product.Resource())
    fraction.AddStock(product.Resource()->Identificator(), CheckedMul(product.Quantity(), FProcessedCount));
  // This is what uses up the capacity: if 18 items were left, an order of 5 leaves 13 for the next
  // one.
  fraction.SetProcessedItemCount(CheckedAdd(fraction.ProcessedItemCount(), FProcessedCount));
  // The command points are a flat price per order whatever its size, while the money below grows
  // with the number of items.
  Spend(fraction, R::frCommands, CommandsCount());
  Spend(fraction, R::frMoney, GetCostForUpgrade());
}

// --- traders ---------------------------------------------------------------------------

void TConnectWithTraderBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessProcessedData(AStream, IsRead);
  // The outcome of a random draw cannot be worked out again, so it is stored. Trades later rely on
  // it, and on the fraction saved with it, through ContactToday.
  C::ProcessValue(AStream, "IsLucky", FIsLucky, IsRead);
  C::ProcessValue(AStream, "IsConditionsMet", FIsConditionsMet, IsRead);
  C::ProcessValue(AStream, "FractionOfTrader", FFractionOfTrader, IsRead);
}

void TConnectWithTraderBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Trader", FTrader, IsRead);
  C::ProcessValue(AStream, "Zone", FZone, IsRead);
}

// A missing creator is reported as a shortage of command points; testing for it first keeps the
// resource query from running on null. The trader's "Cost" is asked for with 0 as the fallback.
std::string TConnectWithTraderBase::CheckResources() {
  std::string result;
  if (!FEventCreator || FEventCreator->GetResources(R::frCommands) < GetParamTraderInt(FTrader, "Cost", 0))
    AddShortage(result, kCommands);
  return result;
}

// Remembers who owned the zone at the time of the contact. A later trade with "OtherGroup" buys
// that fraction's goods, even if the zone has since changed hands.
void TConnectWithTraderBase::PostProcess() { FFractionOfTrader = FZone ? FZone->Owner() : nullptr; }

void TConnectWithTraderBase::DoProcess() {
  // An unavailable trader ends the attempt before anything is spent or drawn, and FIsConditionsMet
  // is not set, which tells this case from bad luck.
  if (!TraderAvailableFor(FTrader, *FEventCreator)) return;
  FIsConditionsMet = true;
  Spend(*FEventCreator, R::frCommands, GetParamTraderInt(FTrader, "Cost", 0));
  // The points are already spent, so a failed contact costs as much as a good one. A draw below
  // the chance succeeds: with a chance of 30, 29 comes off and 30 does not.
  FIsLucky = RunningLobby().Random(100) < GetParamTraderInt(FTrader, "Chance", 100);
}

void TTradeEvent::CalcCost() {
  const TGoodsInfo& good = *TGameEngine::RunningScenario().GetGoodsByName(FNameResOrGood);
  // The trader sells at his "Sell" coefficient and buys at his "Buy" one, held in single precision.
  const float coef = static_cast<float>(GetParamCoefTraderReal(FTrader, FIsBuy ? "Sell" : "Buy", good.Category()));
  // The price of one piece is rounded before it is multiplied: a cost of 15 at 1.25 gives 18.75,
  // so 19 each and 190 for ten, where rounding the total would give 188.
  const std::int64_t each = Round(static_cast<long double>(good.Cost()) * coef);
  // The product is formed in 64 bits and must then fit into 32; a sum too large raises an error,
  // which CheckResources turns into a refusal.
  FCost = RangeChecked32(CheckedMul64(each, FCountGood));
}

TColor TTradeEvent::GetColor() const { return IsEventCreator() ? 0xFFFFFF : 0xD3D3D3; }

void TTradeEvent::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessProcessedData(AStream, IsRead);
  // The cost is worked out again instead of being streamed. It needs the good, trader, count and
  // direction, so on reading ProcessConvertation must have filled these first.
  CalcCost();
}

void TTradeEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "NameResOrGood", FNameResOrGood, IsRead);
  C::ProcessValue(AStream, "Trader", FTrader, IsRead);
  C::ProcessValue(AStream, "CountGood", FCountGood, IsRead);
  C::ProcessValue(AStream, "IsBuy", FIsBuy, IsRead);
}

// Finds the contact that entitles the creator to trade with FTrader today, or null. It reads the
// creator's game without a test, so a creator must be present.
const TConnectWithTraderBase* TTradeEvent::ContactToday() const {
  TGameHistoryLog* history = TGameEngine::Events();
  if (!history) return nullptr;
  std::int32_t first = 0;
  try {
    first = history->GetFirstEventOfDay(FEventCreator->Game().CurrentStep());
  } catch (const EArgumentOutOfRangeException&) {
    return nullptr;  // a day the history has not reached holds no contact
  }
  // Goes from the newest event back to the first of the day, so of several successful contacts the
  // latest counts, and its zone owner is the one whose goods "OtherGroup" sells.
  for (std::int32_t i = history->GetCount() - 1; i >= first; --i) {
    const auto* contact = dynamic_cast<const TConnectWithTraderBase*>(history->GetEvent(i));
    if (contact && contact->EventCreator() == FEventCreator && contact->IsLucky() && SameText(contact->Trader(), FTrader))
      return contact;
  }
  return nullptr;
}

// The gates come in a fixed order: the trader's day, then for a human player the needed zone and
// today's contact, and last, for purchases, whether the good is on sale. The first that fails
// gives the answer.
std::string TTradeEvent::TraderRefusal() const {
  const bool ownGroup = SameText(FTrader, "YourGroup");
  const bool otherGroup = SameText(FTrader, "OtherGroup");
  const TFractionData& fraction = *FEventCreator;
  // "OtherGroup" is met in another's zone from the zone menu, whatever the day.
  if (!otherGroup && !TraderIsEnabled(FTrader, fraction.Game().CurrentStep())) return GameText("[Actions].TraderAway");
  // A player reaches a trader only through a contact that came off today; the computer trades
  // with the best trader without one, also for a player gone. Whether the computer plays is
  // what the start of the turn carries, alike on every machine; whether a player is connected
  // each machine learns at its own moment.
  const TConnectWithTraderBase* contact = nullptr;
  if (!RunningLobby().ComputerPlays(fraction.FractionIndex())) {
    if (!TraderAvailableFor(FTrader, fraction)) {
      const std::int32_t need = GetParamTraderInt(FTrader, "Need", 0);
      const TGameData& game = fraction.Game();
      // The needed zone is a number counted from 1. One outside the game's zones is not looked up;
      // the message then shows the bare number and no location.
      const TZoneData* zone = need >= 1 && need <= game.ZonesCount() ? game.GetZoneData(need) : nullptr;
      return KeyWith("[Common_Strings].NeedToControllZona",
                     {zone ? ZoneTitle(zone) : IntToStr(need), zone ? LocationTitle(zone) : std::string()});
    }
    contact = ContactToday();
    if (!contact) return GameText("[Actions].NoTraderContact");
  }
  // A sale to the trader ends here: the list of goods on offer limits only what can be bought from
  // him.
  if (!FIsBuy) return {};
  // The pseudo-traders sell their fraction's goods: one's own, or the contacted zone's owner's.
  std::string seller = FTrader;
  if (ownGroup)
    seller = fraction.GroupTrader();
  else if (otherGroup)
    seller = contact && contact->FractionOfTrader() ? contact->FractionOfTrader()->GroupTrader() : std::string();
  // An empty seller is refused too. It arises with "OtherGroup" when there is no contact, as for
  // the computer, or when the contacted zone had no owner.
  if (seller.empty() || !TraderGoodIsEnableToBuy(seller, FNameResOrGood)) return GameText("[Actions].NotForSale");
  return {};
}

std::string TTradeEvent::CheckResources() {
  if (FCountGood <= 0) return GameText("[Window_Trading].Message_1");
  // An unknown name shows up as a good with an empty identifier, which the next test looks for
  // before any price is formed.
  const TGoodsInfo& good = *TGameEngine::RunningScenario().GetGoodsByName(FNameResOrGood);
  // A peer's trade of a good nobody knows, or one the trader does not deal in, would come free.
  if (good.Identificator().empty() || !FEventCreator ||
      !(GetParamCoefTraderReal(FTrader, FIsBuy ? "Sell" : "Buy", good.Category()) > 0))
    return GameText("[Window_Trading].Message_1");
  // A received or saved trade meets the gates of the trader screens.
  if (std::string refusal = TraderRefusal(); !refusal.empty()) return refusal;
  std::string result;
  try {
    // FCost must be up to date before the comparisons below. The pricing runs inside the try
    // because its checked arithmetic may fail for a huge count.
    PostProcess();
    const std::int32_t money = FEventCreator->GetResources(R::frMoney);
    if (FIsBuy) {
      if (money < FCost) AddShortage(result, kMoney);
    } else {
      if (!FEventCreator->HasStock(FNameResOrGood, FCountGood)) AddShortage(result, good.Identificator());
      // The sum is thrown away; the call is there for the error it raises when the proceeds no
      // longer fit the 32-bit money. Without it the same addition in DoProcess would fail after
      // the goods had left the stock.
      CheckedAdd(money, FCost);
    }
  } catch (const EIntOverflow&) {
    return TooBigSum();
  } catch (const ERangeError&) {
    return TooBigSum();
  }
  return result;
}

// Moves goods and money by the FCost already worked out, in opposite directions for buying and
// selling.
void TTradeEvent::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  const std::int32_t money = fraction.GetResources(R::frMoney);
  if (FIsBuy) {
    fraction.AddStock(FNameResOrGood, FCountGood);
    fraction.SetResources(R::frMoney, CheckedSub(money, FCost));
  } else {
    fraction.TakeStock(FNameResOrGood, FCountGood);
    fraction.SetResources(R::frMoney, CheckedAdd(money, FCost));
  }
}

std::string TTradeEvent::GetMessage() const {
  const TGoodsInfo& good = *TGameEngine::RunningScenario().GetGoodsByName(FNameResOrGood);
  const bool resource = good.Group() == TGoodsGroup::gtResources;
  std::string_view key;
  // The creator's own trade has four texts, by direction and by resource or other good; someone
  // else's trade is told apart by direction alone.
  if (IsEventCreator())
    key = FIsBuy ? (resource ? "[Window_Trading].LT_1" : "[Window_Trading].LT_2")
                 : (resource ? "[Window_Trading].LT_3" : "[Window_Trading].LT_4");
  else
    key = FIsBuy ? "[GameLog].LT_15" : "[GameLog].LT_13";
  return KeyWith(key, {good.Title(), IntToStr(FCountGood), IntToStr(FCost)});
}

// --- the module --------------------------------------------------------------------------

void UserActionEventsInitialize() {
  // Makes the order classes known to the event factory. TOnZoneEvent is left out, being just the
  // common base of the zone orders, and the zone actions register themselves through their own
  // function.
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TAdvisorSetEvent>();
  factory.RegisterBase<TIdeologySetEvent>();
  factory.RegisterBase<TBuyUnitEvent>();
  factory.RegisterBase<TDisbandUnitEvent>();
  factory.RegisterBase<TTradeEvent>();
  factory.RegisterBase<TRearmEvent>();
  factory.RegisterBase<TTechnologyUpgrade>();
  factory.RegisterBase<TFractionRules>();
  factory.RegisterBase<TUpgradeItemEvent>();
  RegisterZoneActionEvents();
  factory.RegisterBase<TConnectWithTraderBase>();
}
