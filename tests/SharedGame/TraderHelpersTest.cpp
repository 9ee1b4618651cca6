/*
 * Checks the trader queries: on which days a trader can be reached, how its coefficients and
 * picture are read, and which trader offers the best price for a good. A test first has
 * WithTraders write its own trader files into the sample and load them, then puts its questions to
 * the helper functions. Complaints gather in a list apart from the returned values, and TakeErrors
 * hands them over and empties it, so the order of queries and TakeErrors calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/RuleHelpers.h"
#include "tests/SharedGame/ScenarioFolderFixture.h"

namespace {

class TraderHelpersTest : public ScenarioFolderTest {
protected:
  // Loads the sample with these trader files.
  const TScenarioInfo& WithTraders(const std::string& ATraders, const std::string& AGoods = "") {
    // The sample has to be in place before the two files are written into it, and both have to be
    // written before Load reads the scenario.
    UseSample();
    Write(Scenario("traders.ini"), ATraders);
    Write(Scenario("tradergoods.ini"), AGoods);
    const TScenarioInfo& scenario = Load(false, false);
    // Drops what loading itself reported, so a later TakeErrors in a test returns just the
    // complaints of the queries made there.
    TakeErrors();
    return scenario;
  }
};

TEST_F(TraderHelpersTest, ATraderIsReachableBetweenItsFirstAndLastDay) {
  WithTraders("[open]\nStartStep=5\n[closing]\nStartStep=5\nEndStep=8\n[always]\n");
  struct TCase {
    const char* Trader;
    std::int32_t Day;
    bool Enabled;
  };
  // Both limits are inclusive: "open" starts on day 5 itself and "closing" still trades on day 8.
  // Without EndStep a trader never closes, hence day 1000, and without either key it is open from
  // day 0.
  for (const TCase& c : {TCase{"open", 4, false}, TCase{"open", 5, true}, TCase{"open", 1000, true},
                         TCase{"closing", 8, true}, TCase{"closing", 9, false}, TCase{"always", 0, true}})
    EXPECT_EQ(TraderIsEnabled(c.Trader, c.Day), c.Enabled) << c.Trader << " on day " << c.Day;
  // A missing key and a missing trader both give back the caller's default, and neither counts as
  // an error.
  EXPECT_EQ(GetParamTraderInt("always", "Chance", 100), 100);
  EXPECT_EQ(GetParamTraderInt("nobody", "Cost", 3), 3);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(TraderHelpersTest, CoefficientsReadFalseAsZeroAndAcceptAComma) {
  WithTraders("[t]\nImg=t.png\nCoef-Buy-Provision=False\nCoef-Sell-Provision=1,5\nCoef-Sell-Armor=0.25\n"
              "[away]\nImg=..\\..\\t.png\n");
  EXPECT_EQ(GetParamCoefTraderReal("t", "Buy", "Provision"), 0);
  EXPECT_EQ(GetParamCoefTraderReal("t", "Sell", "Provision"), 1.5);
  EXPECT_EQ(GetParamCoefTraderReal("t", "Sell", "Armor"), 0.25);
  EXPECT_EQ(GetImgForTraderOverall("t"), "t.png");
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  // A picture that would climb out of the data is reported and shows nothing.
  EXPECT_EQ(GetImgForTraderOverall("away"), "");
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{
                              "The file Traders.ini, section away: the key Img holds the invalid value ..\\..\\t.png."});
  // A missing coefficient is reported by each of the two reads and counts as 0.
  EXPECT_EQ(GetParamCoefTraderReal("t", "Buy", "Armor"), 0);
  EXPECT_EQ(TakeErrors().size(), 2U);
}

TEST_F(TraderHelpersTest, TheBestTraderWinsAndTheEarlierOnATie) {
  // Selling compares the Coef-Buy values: 2, 2 and 1 remain once "OtherGroup" with 9 and "late"
  // with 5 are out. Buying compares the Coef-Sell values, where the smallest wins.
  const TScenarioInfo& scenario = WithTraders(
      "[first]\nSortOrder=1\nCoef-Buy-Provision=2\nCoef-Sell-Provision=-1\n"
      "[OtherGroup]\nSortOrder=0\nCoef-Buy-Provision=9\nCoef-Sell-Provision=0.1\n"
      "[second]\nSortOrder=2\nCoef-Buy-Provision=2\nCoef-Sell-Provision=-2\n"
      "[YourGroup]\nSortOrder=3\nCoef-Buy-Provision=1\nCoef-Sell-Provision=0.5\n"
      "[late]\nSortOrder=4\nStartStep=50\nCoef-Buy-Provision=5\nCoef-Sell-Provision=0.1\n",
      "[food]\nfirst=True\nsecond=True\nwardens-order=True\n");
  std::string trader;
  float coef = 0;
  // Selling food: "first" and "second" tie at 2; "late" is not open yet, "OtherGroup" never counts.
  ASSERT_TRUE(GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(scenario, 1, "wardens-order", true, "food",
                                                                   trader, coef));
  EXPECT_EQ(trader, "first");
  EXPECT_EQ(coef, 2.0F);
  // Buying: the smallest is "second" at -2, which gives no trader at all.
  trader = "unchanged";
  // The candidates are -1, -2 and 0.5. The minimum is taken first and then rejected for not being
  // positive, so the 0.5 of "YourGroup" is no fallback, and the caller's trader name stays
  // untouched.
  EXPECT_FALSE(GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(scenario, 1, "wardens-order", false, "food",
                                                                    trader, coef));
  EXPECT_EQ(trader, "unchanged");
}

TEST_F(TraderHelpersTest, BuyingAsksTheFractionsOwnTraderUnderItsGroupName) {
  // The goods file lists the fraction as "wardens-order", while its prices stand under
  // "YourGroup", and that group name is what comes back. "market" would be cheaper at 0.4 but is
  // switched off for food.
  const TScenarioInfo& scenario =
      WithTraders("[YourGroup]\nCoef-Sell-Provision=0.5\n[market]\nCoef-Sell-Provision=0.4\n",
                  "[food]\nwardens-order=True\nmarket=False\n");
  std::string trader;
  float coef = 0;
  ASSERT_TRUE(GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(scenario, 1, "wardens-order", false, "food",
                                                                   trader, coef));
  EXPECT_EQ(trader, "YourGroup");
  EXPECT_EQ(coef, 0.5F);
  // "drifters-order" has no entry under food, so "YourGroup" does not stand in for it and no
  // trader is left.
  EXPECT_FALSE(GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(scenario, 1, "drifters-order", false, "food",
                                                                    trader, coef));
  EXPECT_FALSE(TraderGoodIsEnableToBuy("market", "scrap"));
}

TEST_F(TraderHelpersTest, OnlyTheOtherGroupGivesNoTrader) {
  const TScenarioInfo& scenario = WithTraders("[OtherGroup]\nCoef-Buy-Provision=3\nCoef-Sell-Provision=3\n");
  std::string trader;
  float coef = 0;
  EXPECT_FALSE(GetMaxSellOrMinBuyCostTargetOfGoodFromAllTradersInt(scenario, 1, "x", true, "food", trader, coef));
}

}  // namespace
