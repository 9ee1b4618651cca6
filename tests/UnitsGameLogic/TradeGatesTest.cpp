// A trade is checked with the trader screens' own gates, so a peer's or a save's trade is held
// to what a player on the screens can do: the bundled vurnbasin's traders on its first day
// (pell comes from day 2; the quartermaster deals only with the holder of zone 1; the black
// market alone sells the middling artefacts), the first two fractions played by slots, the
// others by the computer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/StrUtils.h"
#include "tests/UnitsGameLogic/ActionFixture.h"

namespace {

using R = TFractionResources;

enum class TTrader { tgPlayer, tgOtherPlayer, tgComputer };

class TradeGatesTest : public ActionFixture {
protected:
  TradeGatesTest() { FSample = "jorv/vurnbasin"; }
  void SetUp() override {
    ActionFixture::SetUp();
    for (std::int32_t i = 2; i < Game().GetFractionsCount() && !FComputer; ++i)
      if (!SameText(Fraction(i)->Identificator(), "Mutants")) FComputer = Fraction(i);
    ASSERT_TRUE(FComputer);
    Change([&](TGameData& AGame) {
      ASSERT_EQ(AGame.CurrentStep(), 1);
      // The quartermaster's zone is the first player's.
      AGame.GetZoneData(1)->SetOwner(Fraction(0));
      for (TFractionData* fraction : {Fraction(0), Fraction(1), FComputer}) {
        fraction->SetResources(R::frMoney, 100000);
        fraction->SetResources(R::frCommands, 10);
        fraction->AddStock("food", 10);
      }
    });
  }
  TFractionData* Creator(TTrader AWho) {
    switch (AWho) {
      case TTrader::tgPlayer: return Fraction(0);
      case TTrader::tgOtherPlayer: return Fraction(1);
      case TTrader::tgComputer: return FComputer;
    }
    return nullptr;
  }
  // A contact of AWho with ATrader (a real trader's chance could fail, "YourGroup" never does).
  void Meet(TTrader AWho, const std::string& ATrader) {
    auto contact = Make<TConnectWithTraderBase>();
    contact->SetEventCreator(Creator(AWho));
    contact->SetTrader(ATrader);
    contact->SetZone(Creator(AWho)->MainZone());
    Apply(std::move(contact));
    ASSERT_TRUE(Last<TConnectWithTraderBase>()->IsLucky());
  }
  std::unique_ptr<TTradeEvent> Trade(TTrader AWho, const std::string& ATrader, const std::string& AGood, bool AIsBuy) {
    auto trade = Make<TTradeEvent>();
    trade->SetEventCreator(Creator(AWho));
    trade->SetTrader(ATrader);
    trade->SetNameResOrGood(AGood);
    trade->SetCount(2);
    trade->SetIsBuy(AIsBuy);
    return trade;
  }

  TFractionData* FComputer = nullptr;
};

struct TTradeGateCase {
  const char* Name;
  TTrader Who;
  const char* Met;  // the trader met first, if any
  const char* Trader;
  const char* Good;
  bool IsBuy;
  const char* Refusal;  // a language key; empty for a trade that passes
};

class TradeGateCaseTest : public TradeGatesTest, public testing::WithParamInterface<TTradeGateCase> {};

TEST_P(TradeGateCaseTest, RefusesWhatTheScreensWouldNotOffer) {
  const TTradeGateCase& c = GetParam();
  if (*c.Met) Meet(c.Who, c.Met);
  std::string expected;
  if (std::string_view(c.Refusal) == "NeedToControllZona")
    expected = KeyWith("[Common_Strings].NeedToControllZona", {ZoneTitle(Zone(1)), LocationTitle(Zone(1))});
  else if (*c.Refusal)
    expected = GameText(c.Refusal);
  EXPECT_EQ(Check(*Trade(c.Who, c.Trader, c.Good, c.IsBuy)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeGateCaseTest,
    testing::Values(
        TTradeGateCase{"NotActiveToday", TTrader::tgPlayer, "", "pell", "supplies", true, "[Actions].TraderAway"},
        TTradeGateCase{"NotActiveForTheComputerEither", TTrader::tgComputer, "", "pell", "supplies", false,
                       "[Actions].TraderAway"},
        TTradeGateCase{"NotDealingWithTheFraction", TTrader::tgOtherPlayer, "", "quartermaster", "supplies", true,
                       "NeedToControllZona"},
        TTradeGateCase{"GoodNotListed", TTrader::tgPlayer, "YourGroup", "YourGroup", "mediumarts", true,
                       "[Actions].NotForSale"},
        TTradeGateCase{"NotContactedThisTurn", TTrader::tgPlayer, "", "blackmarket", "mediumarts", true,
                       "[Actions].NoTraderContact"},
        TTradeGateCase{"ContactedAnotherTrader", TTrader::tgPlayer, "YourGroup", "quartermaster", "supplies", true,
                       "[Actions].NoTraderContact"},
        TTradeGateCase{"TheOtherPlayerWithItsOwnContact", TTrader::tgOtherPlayer, "YourGroup", "YourGroup", "supplies", false,
                       ""},
        TTradeGateCase{"ValidPurchase", TTrader::tgPlayer, "YourGroup", "YourGroup", "supplies", true, ""},
        TTradeGateCase{"ValidSaleOfAnUnlistedGood", TTrader::tgPlayer, "YourGroup", "YourGroup", "food", false, ""},
        TTradeGateCase{"TheComputerTradesWithoutAContact", TTrader::tgComputer, "", "blackmarket", "mediumarts", true,
                       ""},
        TTradeGateCase{"TheComputerBuysOnlyListedGoods", TTrader::tgComputer, "", "YourGroup", "mediumarts", true,
                       "[Actions].NotForSale"}),
    [](const testing::TestParamInfo<TTradeGateCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TradeGatesTest, OnlyTheContactOfTheTradingFractionOpensItsMarket) {
  Meet(TTrader::tgOtherPlayer, "YourGroup");
  EXPECT_EQ(Check(*Trade(TTrader::tgPlayer, "YourGroup", "supplies", true)), GameText("[Actions].NoTraderContact"));
  Meet(TTrader::tgPlayer, "YourGroup");
  const std::int32_t stock = Fraction(0)->GetStock("supplies");
  Apply(Trade(TTrader::tgPlayer, "YourGroup", "supplies", true));
  Apply(Trade(TTrader::tgPlayer, "YourGroup", "supplies", true));
  EXPECT_EQ(Fraction(0)->GetStock("supplies"), stock + 4) << "one contact serves every trade of the visit";
}

}  // namespace
