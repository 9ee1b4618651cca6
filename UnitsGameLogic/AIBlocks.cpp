// The blocks of a computer fraction's turn. Each block reads the game under the lobby's read
// lock, builds one action, lets the lock go and submits the action before it reads again, so
// every decision sees the actions applied before it.
#include <algorithm>
#include <optional>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/AttackZone.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "core/Checked.h"
#include "core/StrUtils.h"

namespace {

using R = TFractionResources;
using enum TAIZoneType;
using enum TDiplomacyStatus;

// Money and Commands read the live fraction, so their callers hold the lobby's read lock.
std::int32_t Money(const TFractionData& AFraction) { return AFraction.GetResources(R::frMoney); }
std::int32_t Commands(const TFractionData& AFraction) { return AFraction.GetResources(R::frCommands); }

// A good's unit price at a trader's coefficient.
std::int32_t UnitPrice(const TGoodsInfo& AGood, float ACoef) {
  // The price is rounded per unit and any total is that whole number times the count. A cost of 3
  // at a coefficient of 1.25 gives 3.75, so 4 per unit and 40 for ten units, not 37.5.
  return Round32(static_cast<double>(AGood.Cost()) * static_cast<double>(ACoef));
}

}  // namespace

// --- economy ---------------------------------------------------------------------------------

void TFractionAIData::AIEconomicBlock() {
  // Blocks run as queued tasks, so the game may have begun to close by the time one gets its turn.
  if (TGameEngine::GameClosing()) return;
  // Selling comes before buying, so the purchases are counted against the money and the stock that
  // the sales left behind.
  AISearchArts();
  AISellResAndGoodsOfFraction();
  AIBuyResAndGoodsOfFraction();
}

// Offers a search in each owned zone that has artifacts and was not yet searched in the current
// step. The zone count is read afresh under every lock, because the list may differ once a
// submitted search has been applied.
void TFractionAIData::AISearchArts() {
  if (!AI()->Economic().CanSearchArts) return;
  TFractionData& fraction = *Fraction();
  for (std::int32_t local = 0;; ++local) {
    std::unique_ptr<TSearchArtifactsBase> event;
    {
      TLobbyReadLock lock(Lobby());
      if (local >= fraction.ZonesCount()) return;
      TZoneData* zone = fraction.Zone(local);
      // A last search at or after the current step means the zone had its turn already. The
      // continue also ends the lock's scope, so nothing stays locked while the walk goes on.
      if (zone->ZoneInfo().Artifacts().Empty() || zone->LastArtifactSearch() >= fraction.Game().CurrentStep()) continue;
      event = MakeAction<TSearchArtifactsBase>();
      event->SetZone(zone);
      event->SetIsAIAction(true);
    }
    Submit(std::move(event));
  }
}

// Puts the whole stock of one good into a single sale. The trader lookup is shared with BuyCapped
// and TryBuild: true asks it for a sale, false for a purchase, and it fills in the trader and the
// coefficient. Without stock or without a trader no event is built.
void TFractionAIData::SellAll(const TGoodsInfo& AGood) {
  std::unique_ptr<TTradeEvent> event;
  {
    TLobbyReadLock lock(Lobby());
    const std::int32_t stock = Fraction()->GetStock(AGood.Identificator());
    std::string trader;
    float coef = 0;
    if (stock <= 0 ||
        !GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(*Fraction(), true, AGood.Identificator(), trader, coef))
      return;
    event = MakeAction<TTradeEvent>();
    event->SetTrader(trader);
    event->SetNameResOrGood(AGood.Identificator());
    event->SetCount(stock);
    event->SetIsBuy(false);
  }
  Submit(std::move(event));
}

void TFractionAIData::AISellResAndGoodsOfFraction() {
  const TAIEconomic& economic = AI()->Economic();
  // The profile's list may hold null entries or goods of other groups. Both are passed over, so
  // this loop sells nothing but resources.
  for (const TGoodsInfo* good : economic.TargetSellResources)
    if (good && good->Group() == TGoodsGroup::gtResources) SellAll(*good);
  if (!economic.CanSellGoodsIfUnitDoNotUseIt) return;
  const TFractionData& fraction = *Fraction();
  const TGoodsList& goods = fraction.Game().Scenario().Goods();
  // The second sale covers ammunition that no rank's template names as its weapon or armor. The
  // templates are read under a lock of their own, which ends before SellAll takes the next one.
  for (const TGoodsInfo* good : goods) {
    if (good->Group() != TGoodsGroup::gtAmmunition) continue;
    bool used = false;
    {
      TLobbyReadLock lock(Lobby());
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
        const TUnitTemplate& unit = fraction.UnitTemplates(rank);
        used = used || SameText(unit.Weapon, good->Identificator()) || SameText(unit.Armor, good->Identificator());
      }
    }
    if (!used) SellAll(*good);
  }
}

// Works out how much of a resource the fraction's units call for; AIBuyResAndGoodsOfFraction
// scales the result and takes off the stock. A name other than food, supplies or medic yields 0,
// so the amount to buy cannot rise above 0 and BuyCapped drops it. The caller holds the read lock.
std::int32_t TFractionAIData::GetNeedBasedCountResOrGoodForFraction(const TFractionData& Fraction,
                                                                    const std::string& NameResOrGood) {
  const TScenarioSettingsInfo& constants = Fraction.Game().Constants();
  const auto isResource = [&](R AResource) {
    return SameText(NameResOrGood, constants.GetFractionResourcesString(AResource));
  };
  std::int32_t need = 0;
  if (isResource(R::frFood)) {
    // Food grows with rank: a unit eats its rank's ordinal plus one. Ten units of ordinal 0 and
    // five of ordinal 2 need 10 * 1 + 5 * 3 = 25.
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      need = CheckedAdd(need, CheckedMul(GetAllCountSelectUnitOfFractionInt(Fraction, rank), Ord(rank) + 1));
  } else if (isResource(R::frSupplies)) {
    const TGoodsList& goods = Fraction.Game().Scenario().Goods();
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      // Supplies follow the weapon in the rank's template, at its consumption per unit. A weapon
      // that is not among the scenario's goods adds nothing.
      const TGoodsInfo* weapon = goods.Find(Fraction.UnitTemplates(rank).Weapon);
      if (weapon)
        need = CheckedAdd(need, CheckedMul(GetAllCountSelectUnitOfFractionInt(Fraction, rank), weapon->Consum()));
    }
  } else if (isResource(R::frMedic)) {
    // Medic is counted as one per unit, whatever the rank.
    need = Fraction.GetAllUnitsCount();
  }
  return need;
}

// Buys up to ACount of a good and lowers the count to what the money pays for. A count of 0 or
// less is allowed and buys nothing, so callers can pass a plain difference between need and stock.
void TFractionAIData::BuyCapped(const std::string& AGood, std::int32_t ACount) {
  std::unique_ptr<TTradeEvent> event;
  {
    TLobbyReadLock lock(Lobby());
    const TFractionData& fraction = *Fraction();
    const TGoodsInfo* good = fraction.Game().Scenario().Goods().Find(AGood);
    std::string trader;
    float coef = 0;
    if (!good || ACount <= 0 ||
        !GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(fraction, false, good->Identificator(), trader, coef))
      return;
    const std::int32_t price = UnitPrice(*good, coef);
    // With 1000 money and a price of 30 the count is capped at 33. A cheap good can round to a
    // price of 0; the test keeps that out of the division and leaves the count uncapped.
    if (price > 0) ACount = std::min(ACount, Money(fraction) / price);
    // Tested again because the cap may have brought the count down to 0, as when one unit costs
    // more than the money at hand.
    if (ACount <= 0) return;
    event = MakeAction<TTradeEvent>();
    event->SetTrader(trader);
    event->SetNameResOrGood(good->Identificator());
    event->SetCount(ACount);
    event->SetIsBuy(true);
  }
  Submit(std::move(event));
}

void TFractionAIData::AIBuyResAndGoodsOfFraction() {
  const TAIEconomic& economic = AI()->Economic();
  const TFractionData& fraction = *Fraction();
  if (economic.CanBuyResources)
    for (const TBuyInfo& buy : economic.TargetBuyResource) {
      // An entry without a resource, or with a good of another group, is passed over.
      if (!buy.Resource || buy.Resource->Group() != TGoodsGroup::gtResources) continue;
      std::int32_t count = 0;
      {
        TLobbyReadLock lock(Lobby());
        const std::int32_t need = GetNeedBasedCountResOrGoodForFraction(fraction, buy.Resource->Identificator());
        // The profile scales the need before the stock comes off. A need of 25 at a modificator of
        // 2 gives a target of 50, and with 35 in stock 15 are bought.
        const std::int32_t target =
            Round32(static_cast<double>(need) * static_cast<double>(buy.CountModificator));
        count = CheckedSub(target, fraction.GetStock(buy.Resource->Identificator()));
      }
      BuyCapped(buy.Resource->Identificator(), count);
    }
  if (!economic.CanBuyGoodsIfUnitUseIt) return;
  // For each rank the weapon comes first and then the armor. Each purchase is submitted before the
  // next count is taken, so money spent on a weapon is no longer there for the armor.
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    for (const bool weapon : {true, false}) {
      std::string item;
      std::int32_t count = 0;
      {
        TLobbyReadLock lock(Lobby());
        const TUnitTemplate& unit = fraction.UnitTemplates(rank);
        item = weapon ? unit.Weapon : unit.Armor;
        if (item.empty()) continue;
        // The wanted amount is the stock kept under the rank's own name less the stock of the
        // item: 30 against 12 asks for 18.
        count = CheckedSub(fraction.GetStock(UnitTypes[rank]), fraction.GetStock(item));
      }
      BuyCapped(item, count);
    }
}

// --- mutants and war -------------------------------------------------------------------------

void TFractionAIData::AIKillMutantsBlock() {
  if (TGameEngine::GameClosing()) return;
  const TFractionAIInfo& profile = *AI();
  TFractionData& fraction = *Fraction();
  for (std::int32_t local = 0;; ++local) {
    std::unique_ptr<TClearZoneBase> event;
    {
      TLobbyReadLock lock(Lobby());
      if (local >= fraction.ZonesCount()) return;
      TZoneData* zone = fraction.Zone(local);
      if (zone->ActiveMutantsPercent() < profile.ClearMutantsLimitActive()) continue;
      // The troops must outnumber the mutants, so 12 against 12 stay put and 13 against 12 go.
      // With ClearMutantsAtackAnyWay the limit is 0 and a single unit is enough.
      const std::int32_t limit = profile.ClearMutantsAtackAnyWay() ? 0 : zone->GetMutantsCount();
      if (zone->GetTroopsCount() <= limit) continue;
      event = MakeAction<TClearZoneBase>();
      event->SetZone(zone);
      event->SetUnitsCount(zone->Troops());
    }
    Submit(std::move(event));
  }
}

// Walks the zones held at the start and, from each, attacks the neighbours whose owner is at war
// with the fraction. Zones conquered on the way are not used as starting points in this run.
void TFractionAIData::AIWarBlock() {
  if (TGameEngine::GameClosing()) return;
  TFractionData& fraction = *Fraction();
  // The zones held when the block begins: a conquest puts its zone at its number's place in the
  // owned list, which would shift a walk by position.
  std::vector<std::int32_t> held;
  {
    TLobbyReadLock lock(Lobby());
    for (const TZoneData* zone : fraction.Zones()) held.push_back(zone->ZoneIndex());
  }
  for (const std::int32_t from : held) {
    std::vector<std::int32_t> targets;
    {
      TLobbyReadLock lock(Lobby());
      const TZoneData& zone = *fraction.Game().GetZoneData(from);
      // The list was taken before the attacks, so a zone may have been lost since; its owner is
      // read again before its links are.
      if (zone.Owner() != &fraction) continue;
      // Attacks follow outgoing links. Zones without an owner are no targets here.
      for (const TZoneData* other : zone.OutgoingZones())
        if (other->Owner() && other->Owner() != &fraction &&
            IsDiplomacyStatusEquals(fraction.GetDiplomaticStatus(*other->Owner()), dsWar))
          targets.push_back(other->ZoneIndex());
    }
    // The targets are gathered under one lock and attacked after it. AIAtackTargetZona checks both
    // zones again and picks its force from the troops that earlier attacks left in the zone.
    for (const std::int32_t target : targets) AIAtackTargetZona(from, target);
  }
}

// Picks the units for an attack, strongest ranks first, until their worth exceeds the target's
// rating. Returns false if the troops fall short, if the zone would be emptied, or if too few
// would stay to hold down its active mutants. AUnits may be partly filled on false, so it counts
// only on true.
bool TFractionAIData::AIChooseAttackForce(const TZoneData& FromZone, const TZoneData& ToZone,
                                          TRecruits& AUnits) const {
  AUnits = TRecruits{};
  // One more than the rating, since an equal force is not enough.
  std::int32_t needed = CheckedAdd(ToZone.GetTroopsRating(), 1);
  const TRecruits& troops = FromZone.Troops();
  for (std::int32_t r = 3; r >= 0 && needed > 0; --r) {
    const auto rank = static_cast<TTypeRecruit>(r);
    const std::int32_t worth = r + 1;
    // Rounds up. For a rating of 10 the need is 11; rank 3 is worth 4, so 3 units are wanted. If 2
    // are there, both go and 11 - 8 = 3 is left, which one unit of rank 2, worth 3, covers.
    const std::int32_t units = needed / worth + (needed % worth != 0 ? 1 : 0);
    if (troops[rank] >= units) {
      AUnits[rank] = units;
      needed = 0;
    } else {
      AUnits[rank] = troops[rank];
      needed = CheckedSub(needed, CheckedMul(troops[rank], worth));
    }
  }
  if (needed > 0) return false;
  std::int32_t chosen = 0;
  for (const std::int32_t units : AUnits) chosen = CheckedAdd(chosen, units);
  const std::int32_t held = FromZone.GetTroopsCount();
  // At least one unit has to stay behind, even when the profile allows an attack at any price.
  if (chosen >= held) return false;
  // With 20 units held and 3 chosen, 17 remain; the attack goes ahead if the mutants need no more
  // than 17 to be blocked, or if CanAtackAnyWay sets that test aside.
  return AI()->Attack().CanAtackAnyWay || held - chosen >= FromZone.NeedUnitsForBlockUpActiveMutants();
}

void TFractionAIData::AIAtackTargetZona(std::int32_t FromZone, std::int32_t ToZone) {
  std::unique_ptr<TAtackZoneBase> event;
  {
    TLobbyReadLock lock(Lobby());
    const TGameData& game = Fraction()->Game();
    TZoneData* from = game.GetZoneData(FromZone);
    TZoneData* to = game.GetZoneData(ToZone);
    // An earlier attack of this turn may have taken the target already.
    if (from->Owner() != Fraction() || !to->Owner() || to->Owner() == Fraction()) return;
    TRecruits units{};
    if (!AIChooseAttackForce(*from, *to, units)) return;
    event = MakeAction<TAtackZoneBase>();
    event->SetFromZone(from);
    event->SetToZone(to);
    event->SetUnitsCount(units);
    // The profile decides for all of the fraction's attacks: without UseConquest they are sent as
    // shelling.
    event->SetIsShelling(!AI()->Attack().UseConquest);
  }
  Submit(std::move(event));
}

// --- diplomacy -------------------------------------------------------------------------------

void TFractionAIData::AIDiplomacyBlock() {
  if (TGameEngine::GameClosing()) return;
  TFractionData& fraction = *Fraction();
  const TGameData& game = fraction.Game();
  {
    TLobbyReadLock lock(Lobby());
    // A setting of 3 lets the block act in steps 3, 6, 9 and so on. Values below 1 are raised to
    // 1, which means every step and keeps zero out of the remainder.
    if (game.CurrentStep() % std::max(AI()->Diplomacy().CanEveryStep, 1) != 0) return;
  }
  for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i) {
    TFractionData* other = game.GetFractionData(i);
    bool alive = false;
    {
      TLobbyReadLock lock(Lobby());
      alive = other != &fraction && other->IsAlive();
    }
    // Called after the lock is gone, because the method takes its own lock and submits.
    if (alive) AISelectDiplomacyStatus(fraction, *other);
  }
}

// Compares the unit counts of both sides with the profile's modificators and prepares an offer of
// better relations, a downgrade, or both. A strong opponent invites offers and a weak one invites
// a downgrade. Everything is decided under one lock, so both events rest on the same counts and
// the same status.
void TFractionAIData::AISelectDiplomacyStatus(TFractionData& FractionFrom, TFractionData& FractionTo) {
  std::unique_ptr<TOnePlayerEvent> offer;
  std::unique_ptr<TOnePlayerEvent> war;
  {
    TLobbyReadLock lock(Lobby());
    const TAIDiplomacy& m = AI()->Diplomacy();
    // Held as doubles so that the fractional modificators apply without cutting the threshold down
    // to a whole number.
    const double f = FractionFrom.GetAllUnitsCount();
    const double t = FractionTo.GetAllUnitsCount();
    const auto mod = [](float AValue) { return static_cast<double>(AValue); };
    const auto makeOffer = [&](TDiplomacyStatus AType) {
      auto event = MakeAction<TDiplomacyOfferBase>();
      event->SetOtherFraction(&FractionTo);
      event->SetTypeDiplomacyOffer(AType);
      return event;
    };
    const auto makeDowngrade = [&] {
      auto event = MakeAction<TDiplomacyDowngradeBase>();
      event->SetOtherFraction(&FractionTo);
      return event;
    };
    // Zone links have a direction, so the border is asked for both ways. Offers go by the first
    // answer, war and a broken alliance by the second, and the two can differ.
    const bool borderToFrom = CheckLinkZonaForDiplomacyFraction(FractionTo, FractionFrom);
    const bool borderFromTo = CheckLinkZonaForDiplomacyFraction(FractionFrom, FractionTo);
    switch (FractionFrom.GetDiplomaticStatus(FractionTo)) {
      case dsWar:
        // Peace is offered once the enemy is strong enough in relation to the fraction: with 100
        // own units and a modificator of 1.5, from 150 enemy units on.
        if (t >= f * mod(borderToFrom ? m.ModificatorWithBorderForNeutral : m.ModificatorWithoutBorderForNeutral))
          offer = makeOffer(dsNeutral);
        break;
      case dsNeutral: {
        if (borderToFrom) {
          // A neighbour asked for an alliance is not threatened in the same breath.
          if (t >= f * mod(m.ModificatorWithBorderForAlliance)) {
            offer = makeOffer(dsAlly);
            break;
          }
        } else if (t >= f * mod(m.ModificatorWithoutBorderForAlliance)) {
          offer = makeOffer(dsAlly);
        }
        // Unless the profile allows several wars, one existing enemy rules out a further
        // declaration.
        const bool mayWar = m.CanDeaclareMoreOneWar || FractionFrom.GetEnemysCount() == 0;
        if (!mayWar) break;
        // The && binds tighter than the ?:, so DeclareWarIfNoBorder matters just where there is no
        // border. With 200 units against 100 and a modificator of 1.5 the test is 200 >= 150 and
        // war follows. An opponent without units passes at any modificator.
        if (borderFromTo ? f >= t * mod(m.ModificatorWithBorderForWar)
                         : f >= t * mod(m.ModificatorWithoutBorderForWar) && m.DeclareWarIfNoBorder)
          war = makeDowngrade();
        break;
      }
      case dsAlly:
        // Built like the test for war, with its own modificators and its own switch for the case
        // without a border. There is no limit here on the number of enemies.
        if (borderFromTo ? f >= t * mod(m.ModificatorWithBorderForBrokenAlliance)
                         : f >= t * mod(m.ModificatorWithoutBorderForBrokenAlliance) && m.BreakAllianceIfNoBorder)
          war = makeDowngrade();
        break;
      default:  // itself, or a status that never changes
        break;
    }
  }
  // Both are set at once just in the neutral case without a border towards the fraction. The offer
  // then goes out ahead of the downgrade.
  if (offer) Submit(std::move(offer));
  if (war) Submit(std::move(war));
}

// Asks one ally for money. Among the allies that qualify it picks the one with the largest amount
// to ask for, and of equal amounts the first in fraction order.
void TFractionAIData::AIDiplomacyMoneyBlock() {
  if (TGameEngine::GameClosing()) return;
  std::unique_ptr<TDiplomacyRequestMoneyBase> event;
  {
    TLobbyReadLock lock(Lobby());
    TFractionData& fraction = *Fraction();
    const TAIDiplomacy& m = AI()->Diplomacy();
    if (!fraction.Info().CanOrderDiplomacyMoney() || !m.MoneyCanOrder || Money(fraction) > ~m.MoneyBalanceForOrder)
      return;
    const TGameData& game = fraction.Game();
    TFractionData* best = nullptr;
    std::int32_t bestAmount = 0;
    for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i) {
      TFractionData* other = game.GetFractionData(i);
      // A candidate has to be a living ally, be able to take part in money requests itself, and
      // own more money than the fraction that asks.
      if (other == &fraction || !other->IsAlive() || !other->Info().CanOrderDiplomacyMoney() ||
          !IsDiplomacyStatusEquals(fraction.GetDiplomaticStatus(*other), dsAlly) || Money(*other) <= Money(fraction))
        continue;
      const TFractionAIInfo* profile = other->Info().GetAI(other->Ideology());
      // An ally played by an active player may be asked whatever its profile says; a computer ally
      // needs a profile that permits giving.
      if (!Lobby().IsActivePlayerFraction(i) && !(profile && profile->Diplomacy().MoneyCanGive)) continue;
      // Without a profile the share is 0, so the amount is 0 and the minimum below rules the ally
      // out.
      const std::int32_t percent = profile ? profile->Diplomacy().MoneyPercentForOrder : 0;
      const std::int32_t amount = Round32(static_cast<double>(Money(*other)) / 100.0 * percent);
      // Requests under 1000 are not made. An ally with 50000 and a share of 10 percent is asked
      // for 5000, while one with 8000 would come to 800 and is dropped.
      if (amount >= 1000 && amount > bestAmount) {
        best = other;
        bestAmount = amount;
      }
    }
    if (!best) return;
    event = MakeAction<TDiplomacyRequestMoneyBase>();
    event->SetOtherFraction(best);
    event->SetMoney(bestAmount);
  }
  Submit(std::move(event));
}

// --- government ------------------------------------------------------------------------------

void TFractionAIData::AIAdvisorBlock() {
  if (TGameEngine::GameClosing()) return;
  std::unique_ptr<TAdvisorSetEvent> event;
  {
    TLobbyReadLock lock(Lobby());
    const TAIAdvisor& advisor = AI()->Advisor();
    const TAdvisorInfo* current = Fraction()->Advisor();
    // Nothing is sent if the wanted advisor already serves. A fraction without an advisor goes on
    // to appoint one.
    if (!advisor.CanChange || (current && current->Identificator() == advisor.TargetName)) return;
    event = MakeAction<TAdvisorSetEvent>();
    event->SetAdvisor(advisor.TargetName);
  }
  Submit(std::move(event));
}

void TFractionAIData::AIBrainControlBlock() {
  if (TGameEngine::GameClosing()) return;
  // One routine for both installations: true handles the psy one, false the mixer. Each call takes
  // its own lock and submits, so the mixer is judged after the psy event has been applied.
  const auto alarm = [this](bool APsy) {
    std::unique_ptr<TBrainAlarmEventBase> event;
    {
      TLobbyReadLock lock(Lobby());
      const TGameData& game = Fraction()->Game();
      const TScenarioSettingsInfo& constants = game.Constants();
      const TAIBrainControl& control = APsy ? AI()->Psy() : AI()->Mixer();
      const std::int32_t zone = APsy ? constants.BrainPsyBasedZona() : constants.BrainMixerBasedZona();
      // The zone number comes from the scenario's constants, so its range is tested before it is
      // used to look up a zone.
      const bool owned = zone >= 1 && zone <= game.ZonesCount() && game.GetZoneData(zone)->Owner() == Fraction();
      if (APsy) {
        // The psy installation can be switched either way, and an event goes out when the wanted
        // state differs from the present one. The mixer below can just be switched on, which is
        // why NeedOn is a condition there.
        if (!constants.BrainPsy() || !control.CanChange || !owned || control.NeedOn == game.BrainPsyAtive()) return;
      } else if (!constants.BrainMixer() || !control.CanChange || !control.NeedOn || !owned ||
                 game.BrainMixerActive()) {
        return;
      }
      event = MakeAction<TBrainAlarmEventBase>();
      event->SetTurnOn(APsy ? control.NeedOn : true);
      event->SetNumEvent(APsy ? TSpecialEvents::seBrainPsyAlarmEvent : TSpecialEvents::seBrainMixerAlarmEvent);
    }
    Submit(std::move(event));
  };
  alarm(true);
  alarm(false);
}

void TFractionAIData::AIBuyUpgradesBlock() {
  if (TGameEngine::GameClosing()) return;
  for (const std::string& upgrade : AI()->Upgrades()) {
    std::unique_ptr<TTechnologyUpgrade> event;
    {
      TLobbyReadLock lock(Lobby());
      if (Fraction()->HasUpgrade(upgrade)) continue;
      event = MakeAction<TTechnologyUpgrade>();
      event->SetTech(upgrade);
    }
    // The list is in order of preference. With UpgradesLockPass a refused upgrade ends the block,
    // so money is kept for it instead of going to a later entry; otherwise the next one is tried.
    if (!Submit(std::move(event)) && AI()->UpgradesLockPass()) return;
  }
}

// --- hiring ----------------------------------------------------------------------------------

void TFractionAIData::BuyUnitsForZone(std::int32_t AZone, const std::vector<TTypeRecruit>& APriority) {
  std::int32_t accepted = 0;
  for (const TTypeRecruit rank : APriority) {
    if (accepted >= 4) return;
    std::unique_ptr<TBuyUnitEvent> event;
    {
      TLobbyReadLock lock(Lobby());
      event = MakeAction<TBuyUnitEvent>();
      event->SetZone(Fraction()->Game().GetZoneData(AZone));
      event->SetUnitRank(rank);
    }
    if (Submit(std::move(event))) ++accepted;
  }
}

// Hires for one role in all zones that need it. The needs are copied out together with their zone
// numbers, so the hiring can run without the lock and does not lean on positions in the owned
// list.
void TFractionAIData::BuyZoneGuadr(TAIZoneType AProcess) {
  TFractionData& fraction = *Fraction();
  struct TWanted {
    std::int32_t Zone;
    std::int32_t FinalCount;
    std::vector<TTypeRecruit> Priority;
  };
  std::vector<TWanted> wanted;
  {
    TLobbyReadLock lock(Lobby());
    if (fraction.GetAllRecruitsCount() == 0 || Money(fraction) <= 0) return;
    if (AProcess == aiztBase && !fraction.MainZone()) return;
    ActualizeNeededUnits();
    // FNeededUnits runs parallel to the owned list: the entry at a position belongs to the zone at
    // that position, which holds right after ActualizeNeededUnits.
    for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local)
      for (const TZoneNeededUnits& need : FNeededUnits[static_cast<std::size_t>(local)])
        if (need.ZoneType == AProcess)
          wanted.push_back({fraction.Zone(local)->ZoneIndex(), need.FinalCount, need.Priority});
  }
  for (const TWanted& need : wanted) {
    bool unmet = false;
    {
      // Hires for an earlier need of the zone count towards this one.
      TLobbyReadLock lock(Lobby());
      const TZoneData& zone = *fraction.Game().GetZoneData(need.Zone);
      unmet = zone.Owner() == &fraction && zone.GetTroopsCount() < need.FinalCount;
    }
    // One call per need, so at most four units join for it in a run, however large the gap is.
    if (unmet) BuyUnitsForZone(need.Zone, need.Priority);
  }
}

// The six hiring blocks below differ in nothing but the role and the text. The text goes out
// through the lobby as an event, so it is sent before any lock is taken.
void TFractionAIData::BuyGuardBlock(TAIZoneType AProcess, const char* ADebugText) {
  if (TGameEngine::GameClosing()) return;
  DebugLine(ADebugText);
  BuyZoneGuadr(AProcess);
}

void TFractionAIData::AIBuyGarrisonBlock() { BuyGuardBlock(aiztGarrison, "AI Подготовка к найму гарнизона"); }
void TFractionAIData::AIBuyAtackArmyBlock() { BuyGuardBlock(aiztAttack, "AI Подготовка к найму атаки"); }
void TFractionAIData::AIBuyBorderGuardWithEnemyBlock() {
  BuyGuardBlock(aiztBorderWithEnemy, "AI Подготовка к найму охраны границ от врага");
}
void TFractionAIData::AIBuyBorderGuardWithNeutralBlock() {
  BuyGuardBlock(aiztBorderWithNeutral, "AI Подготовка к найму охраны границ от нейтрального соседа");
}
void TFractionAIData::AIBuyBorderGuardWithAlliesBlock() {
  BuyGuardBlock(aiztBorderWithAlly, "AI Подготовка к найму охраны границ от союзного соседа");
}
void TFractionAIData::AIBuyBaseGuardBlock() {
  BuyGuardBlock(aiztBase, "AI Подготовка к найму охраны главной базы");
}

// --- the main base ---------------------------------------------------------------------------

void TFractionAIData::AIChangeMainBaseBlock() {
  if (TGameEngine::GameClosing()) return;
  std::unique_ptr<TSetMainZoneBase> event;
  {
    TLobbyReadLock lock(Lobby());
    ActualizeEnemyPoints();
    TEnclaveCalculator enclaves(Fraction()->FractionIndex());
    // A copy, because FEnemyPoints stays in use as the cached map for the other blocks.
    enclaves.EnemyPoints = FEnemyPoints;
    const TZoneData* main = Fraction()->MainZone();
    // A base beyond the depth limit stays where it is. With a limit of 2, a base at depth 3 stays
    // and one at depth 2 is reconsidered.
    if (main && FEnemyPoints[static_cast<std::size_t>(main->ZoneIndex())] > AI()->MainBaseDeepLimit()) return;
    const std::int32_t best = enclaves.CalculateBestBasePlace();
    if (best <= 0) return;
    // The new place must be strictly deeper, so two equally good zones do not make the base wander
    // between them.
    if (main && FEnemyPoints[static_cast<std::size_t>(best)] <= FEnemyPoints[static_cast<std::size_t>(main->ZoneIndex())])
      return;
    event = MakeAction<TSetMainZoneBase>();
    event->SetZone(Fraction()->Game().GetZoneData(best));
  }
  Submit(std::move(event));
}

// --- relocation ------------------------------------------------------------------------------

std::int32_t TFractionAIData::ArmyStepCost() const {
  // Upgrades can bring the cost down to 0 or less. Both callers stop in that case, so the cost is
  // above 0 wherever it divides.
  return CheckedSub(Fraction()->Game().Constants().BasedCostArmyMove(),
                    Fraction()->GetSummaBonusOfUpgrade("DownCountCRForMoveAndBattle"));
}

// Shifts surplus units to the zones that lack them. The roles are served in a fixed order, the
// main base first and garrisons last; units given to one role are taken off the free ones and are
// no longer on offer to the next.
void TFractionAIData::AIRelocationArmyBlock() {
  if (TGameEngine::GameClosing()) return;
  DebugLine("AI перемещение войск");
  {
    TLobbyReadLock lock(Lobby());
    // Also fills FGlobalToLocal, which LocalIndex needs in the calls below.
    ActualizeFreeUnits();
    bool any = false;
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) any = any || !FRecruits[rank].empty();
    if (!any) return;
  }
  for (const TAIZoneType role : {aiztBase, aiztAttack, aiztBorderWithEnemy, aiztBorderWithNeutral,
                                 aiztBorderWithAlly, aiztGarrison})
    RelocateZonesGuard(role);
}

void TFractionAIData::RelocateZonesGuard(TAIZoneType AProcess) {
  std::vector<std::int32_t> zones;
  {
    TLobbyReadLock lock(Lobby());
    const TFractionData& fraction = *Fraction();
    const std::int32_t cost = ArmyStepCost();
    // The role is skipped unless the commands exceed the cost of one step. RelocateZoneGuard reads
    // them again for its zone.
    if (cost <= 0 || cost >= Commands(fraction)) return;
    if (AProcess == aiztBase) {
      if (fraction.MainZone()) zones.push_back(fraction.MainZone()->ZoneIndex());
    } else {
      for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local)
        zones.push_back(fraction.Zone(local)->ZoneIndex());
    }
  }
  // By zone number: a move changes no zone's place in the list, but a number stays unambiguous.
  for (const std::int32_t zone : zones) {
    std::int32_t local = -1;
    {
      TLobbyReadLock lock(Lobby());
      local = LocalIndex(zone);
    }
    // A result of -1 means the zone was not in the owned list when the free units were last worked
    // out.
    if (local >= 0) RelocateZoneGuard(local, AProcess);
  }
}

// Works out what one zone could contribute. Each pass takes one unit of each available rank in
// priority order, four at most, which mixes the ranks instead of draining the first. An empty
// priority list gives an empty result.
TSelectedZoneInfo TFractionAIData::TakeCandidateUnits(const TRecruits& AFree,
                                                      const std::vector<TTypeRecruit>& APriority,
                                                      std::int32_t AShortfall) {
  TSelectedZoneInfo info;
  const std::int32_t last = static_cast<std::int32_t>(APriority.size()) - 1;
  TRecruits left = AFree;
  // The shortfall is tested between passes, so the last pass can go up to three units beyond it. A
  // pass that finds nothing ends the loop, as the zone has no more to give.
  for (bool progress = true; progress && info.FullUnitsCount < AShortfall;) {
    progress = false;
    std::int32_t inPass = 0;
    for (std::int32_t position = 0; position <= last && inPass < 4; ++position) {
      const TTypeRecruit rank = APriority[static_cast<std::size_t>(position)];
      if (left[rank] <= 0) continue;
      --left[rank];
      ++info.Recruits[rank];
      ++info.FullUnitsCount;
      // Early places in the list weigh more. With three ranks, free units 2, 1, 0 and a shortfall
      // of 3, the first pass adds 2 + 1 and the second adds 2: three units with a weight of 5.
      info.WeightByPriority = CheckedAdd(info.WeightByPriority, last - position);
      info.LastUsedPriority = position;
      ++inPass;
      progress = true;
    }
  }
  return info;
}

// Fills one zone's largest gap for a role with a single move from the best source in reach.
// Commands, troops and free units are all read again here, since moves made for earlier zones have
// changed them.
void TFractionAIData::RelocateZoneGuard(std::int32_t AIndex, TAIZoneType AProcess) {
  std::unique_ptr<TArmyMove> event;
  std::int32_t source = -1;
  TRecruits moved{};
  {
    TLobbyReadLock lock(Lobby());
    ActualizeFreeUnits();
    TFractionData& fraction = *Fraction();
    if (AIndex < 0 || AIndex >= fraction.ZonesCount()) return;
    const std::int32_t cost = ArmyStepCost();
    if (cost <= 0) return;
    // The commands limit how far units may travel: 50 commands at 20 per step reach zones two
    // steps away.
    const std::int32_t steps = Commands(fraction) / cost;
    if (steps <= 0) return;
    const TZoneNeededUnits* need = nullptr;
    // A zone can carry several needs of one role, one per neighbour. The one with the highest
    // FinalCount counts, and reaching it meets the others too.
    for (const TZoneNeededUnits& candidate : FNeededUnits[static_cast<std::size_t>(AIndex)])
      if (candidate.ZoneType == AProcess && (!need || candidate.FinalCount > need->FinalCount)) need = &candidate;
    TZoneData* target = fraction.Zone(AIndex);
    if (!need) return;
    const std::int32_t shortfall = CheckedSub(need->FinalCount, target->GetTroopsCount());
    if (shortfall <= 0) return;
    // The paths are worked out backwards from the target, so one search covers all possible
    // sources.
    const TMovePaths& paths = Backtracker(AIndex, target->ZoneIndex());
    std::vector<TSelectedZoneInfo> candidates;
    for (const std::int32_t zone : paths.EndPoints()) {
      const std::optional<std::int32_t> length = paths.GetPathLength(zone);
      const std::int32_t local = LocalIndex(zone);
      // A source must be within reach and among the fraction's own zones.
      if (!length || *length > steps || local < 0) continue;
      TSelectedZoneInfo info = TakeCandidateUnits(FFreeUnits[static_cast<std::size_t>(local)], need->Priority, shortfall);
      if (info.FullUnitsCount == 0) continue;
      info.PathLength = *length;
      info.ZoneIndex = zone;
      candidates.push_back(info);
    }
    if (candidates.empty()) return;
    // Being stable, the sort leaves equal candidates in the order of the end points, so a tie is
    // always settled the same way.
    std::stable_sort(candidates.begin(), candidates.end(), TSelectedZoneInfoComparer::Ordinal());
    const TSelectedZoneInfo& chosen = candidates.front();
    event = MakeAction<TArmyMove>();
    event->SetFromZone(fraction.Game().GetZoneData(chosen.ZoneIndex));
    event->SetToZone(target);
    event->SetUnitsCount(chosen.Recruits);
    source = LocalIndex(chosen.ZoneIndex);
    moved = chosen.Recruits;
  }
  // After a refusal the free units stay as they were, because nothing has moved.
  if (!Submit(std::move(event))) return;
  // A move between own zones does not mark the cached free units stale, so they are corrected here
  // by hand. Otherwise the next zone or role would be offered the same units again.
  TRecruits& free = FFreeUnits[static_cast<std::size_t>(source)];
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) free[rank] = std::max(free[rank] - moved[rank], 0);
}

// --- buildings -------------------------------------------------------------------------------

bool TFractionAIData::TryBuild(std::int32_t AZone, const TBuildInfo& ABuilding) {
  std::unique_ptr<TTradeEvent> purchase;
  {
    TLobbyReadLock lock(Lobby());
    const TFractionData& fraction = *Fraction();
    const TZoneData& zone = *fraction.Game().GetZoneData(AZone);
    if (zone.HasBuilding(&ABuilding)) return true;
    if (Commands(fraction) < ABuilding.CostCommands() || Money(fraction) < ABuilding.CostMoney()) return false;
    if (ABuilding.IsNeedCustomResource()) {
      // The purchase and the building must be affordable together. With 10 needed, 4 in stock and
      // a price of 30, the missing 6 cost 180; a building of 500 money then requires 680.
      const std::int32_t missing = CheckedSub(ABuilding.CostCustom(), fraction.GetStock(ABuilding.CustomResource()));
      if (missing > 0) {
        const TGoodsInfo* good = fraction.Game().Scenario().Goods().Find(ABuilding.CustomResource());
        std::string trader;
        float coef = 0;
        if (!good ||
            !GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(fraction, false, good->Identificator(), trader, coef))
          return false;
        const std::int32_t total = CheckedMul(UnitPrice(*good, coef), missing);
        if (Money(fraction) < CheckedAdd(total, ABuilding.CostMoney())) return false;
        purchase = MakeAction<TTradeEvent>();
        purchase->SetTrader(trader);
        purchase->SetNameResOrGood(good->Identificator());
        purchase->SetCount(missing);
        purchase->SetIsBuy(true);
      }
    }
  }
  // Submitted before the build event is made, so the resource can be in stock when the building is
  // paid for.
  if (purchase) Submit(std::move(purchase));
  std::unique_ptr<TMakeBuild> build;
  {
    TLobbyReadLock lock(Lobby());
    build = MakeAction<TMakeBuild>();
    build->SetZone(Fraction()->Game().GetZoneData(AZone));
    build->SetBuilding(&ABuilding);
  }
  Submit(std::move(build));
  return true;
}

// Returns false once the block's count is used up, which tells the caller to stop. ALeft is shared
// by all zones of the block, and a building that already stands uses one up as well. Null entries
// are skipped.
bool TFractionAIData::TryToBuildAll(std::int32_t AZone, const std::vector<const TBuildInfo*>& ABuildings,
                                    std::int32_t& ALeft) {
  for (const TBuildInfo* building : ABuildings) {
    if (building && TryBuild(AZone, *building)) --ALeft;
    if (ALeft <= 0) return false;
  }
  return true;
}

void TFractionAIData::AIBuildingBlock() {
  if (TGameEngine::GameClosing()) return;
  const TAIBuilding& profile = AI()->Building();
  std::int32_t left = profile.MaxBuildingCount;
  if (left < 1) return;
  DebugLine("AI Подготовка к сооружению построек");
  TFractionData& fraction = *Fraction();
  // Zones by step: the main base; staffed border zones; staffed inner zones.
  std::optional<std::int32_t> main;
  std::vector<std::int32_t> border;
  std::vector<std::int32_t> inner;
  {
    TLobbyReadLock lock(Lobby());
    ActualizeNeededUnits();
    if (fraction.MainZone()) main = fraction.MainZone()->ZoneIndex();
    for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local) {
      const TZoneData& zone = *fraction.Zone(local);
      const TListRecord<TZoneNeededUnits>& needs = FNeededUnits[static_cast<std::size_t>(local)];
      // A zone counts as staffed when it meets all of its needs, and one without needs passes. The
      // main base is taken above without this test.
      bool staffed = true;
      for (const TZoneNeededUnits& need : needs) staffed = staffed && need.IsConditionsMet(zone);
      if (!staffed) continue;
      // Depth 1 is the border and anything greater is inner land; a zone at depth 0 goes into
      // neither list. The main base can appear here too and is then offered the second list of
      // buildings as well.
      const std::int32_t depth = FEnemyPoints[static_cast<std::size_t>(zone.ZoneIndex())];
      if (depth == 1) border.push_back(zone.ZoneIndex());
      if (depth > 1) inner.push_back(zone.ZoneIndex());
    }
  }
  if (main && !TryToBuildAll(*main, profile.MainBaseBuildings, left)) return;
  for (const std::int32_t zone : border)
    if (!TryToBuildAll(zone, profile.BorderBuildings, left)) return;
  for (const std::int32_t zone : inner)
    if (!TryToBuildAll(zone, profile.WithoutBorderBuildings, left)) return;
}

// --- bonus goods -----------------------------------------------------------------------------

void TFractionAIData::AICheatBlock() {
  if (TGameEngine::GameClosing()) return;
  std::unique_ptr<TAICheatMoneyEvent> event;
  {
    TLobbyReadLock lock(Lobby());
    // Works like the step test in AIDiplomacyBlock: a setting below 1 counts as 1. The event
    // carries no amounts, as it reads them from the profile when it is applied.
    if (Fraction()->Game().CurrentStep() % std::max(AI()->Cheat().CanEveryStepUseCheat, 1) != 0) return;
    event = MakeAction<TAICheatMoneyEvent>();
  }
  Submit(std::move(event));
}
