// The traders: the trading window's price and bounds, the traders offered by day with their
// marks, a contact that fails for want of the zone, and a sale through the market that the
// player's list shows at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Diplomacy/Market.h"
#include "UnitsForm/Diplomacy/SelectTrader.h"
#include "UnitsForm/Diplomacy/Trading.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/wMain.h"
#include "platform/Input.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"

namespace {

// Checks the trade from its arithmetic up to its screens. Two plain tests run tables through the
// price and limit functions; the others drive the trader selection, the market and the trading
// window on one fixture with a known purse. Picking a trader leads to the market and a click on a
// good there to the trading window, so a test registers what to do in each window before the call
// that opens it, and checks the collected results once the outermost call has returned.
TEST(TradingRulesTest, ThePriceRoundsItsHalvesToEven) {
  struct TCase {
    std::int32_t Cost;
    double Factor;
    std::int32_t Price;
  };
  // The halves tell the rounding apart: 25 x 0.5 = 12.5 gives 12 but 27 x 0.5 = 13.5 gives 14, and
  // 10.5 gives 10 but 7.5 gives 8. Rounding halves up would fail on the first, cutting them off on
  // the second.
  for (const TCase& c : {TCase{25, 0.5, 12}, TCase{27, 0.5, 14}, TCase{30, 1.0, 30}, TCase{10, 0.0, 0},
                         TCase{7, 1.5, 10}, TCase{5, 1.5, 8}})
    EXPECT_EQ(TradeScreenPrice(c.Cost, c.Factor), c.Price) << c.Cost << " x " << c.Factor;
}

TEST(TradingRulesTest, TheCountStartsAtWhatTheMoneyPaysOrTheStockHoldsWithinThe32BitRange) {
  struct TCase {
    bool Buy;
    std::int32_t Price, Money, Stock;
    // The third number is the first times the price, as in 3 x 30 = 90.
    TTradeLimits Limits;
  };
  // A purchase is bounded by the money alone: 100 / 30 gives 3 though the stock passed is 0. A
  // sale is bounded by the stock and by the room left up to 2147483647: at 3000000 each that is
  // 715 from an empty purse, and none when the purse already holds 2147483000, as only 647 more
  // would fit.
  const TCase cases[] = {
      {true, 30, 100, 0, {3, 3, 90}},
      {true, 0, 100, 0, {1, 1, 0}},                              // a free good: one at a time
      {true, 30, 20, 0, {0, 0, 0}},
      {false, 3000000, 0, 1000, {715, 715, 2145000000}},         // the sum must stay a 32-bit number
      {false, 3000000, 2147483000, 1000, {0, 0, 0}},
      {false, 40, 500, 12, {12, 12, 480}},
      {false, 0, 500, 12, {12, 12, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Buy ? "buy at " : "sell at ") << c.Price << " with " << c.Money);
    EXPECT_EQ(TradeWindowLimits(c.Buy, c.Price, c.Money, c.Stock), c.Limits);
  }
}

class TradersScreenTest : public TEconomyScreensTest {
protected:
  void SetUp() override {
    SelectTraderInitialize();
    TEconomyScreensTest::SetUp();
    // 1000 money and 10 commands; the sale and the failed contact below count from these amounts.
    SetPurse(1000, 10);
  }
  // The trader's portrait and check mark on the selection screen; null when not offered.
  TControl* Portrait(const std::string& ATrader, const char* APrefix = "Face_") {
    // The components are named by the trader's index in the scenario's whole list, not by its
    // place among those offered, and a portrait may stand in either box.
    const auto& traders = Game().Scenario().Traders();
    for (std::size_t i = 0; i < traders.size(); ++i) {
      if (traders[i].first != ATrader) continue;
      for (TCGScrollBox* box : {Form_SelectTrader->cgsbTop, Form_SelectTrader->cgsbBottom})
        if (auto* found = dynamic_cast<TControl*>(box->FindComponent(APrefix + std::to_string(i)))) return found;
    }
    return nullptr;
  }
};

TEST_F(TradersScreenTest, TradersShowFromTheirFirstDayMarkedWhenTheyDealWithThePlayer) {
  // The absence of pell below holds on day 1 only.
  ASSERT_EQ(Game().CurrentStep(), 1);
  Form_SelectTrader->InicializationStatic();
  Form_SelectTrader->InicializationDynamic();
  EXPECT_EQ(Portrait("OtherGroup"), nullptr);
  EXPECT_EQ(Portrait("pell"), nullptr) << "from day 2";
  ASSERT_NE(Portrait("YourGroup"), nullptr);
  EXPECT_NE(Portrait("YourGroup", "Check_"), nullptr);
  ASSERT_NE(Portrait("quartermaster"), nullptr);
  // Compared with the rule itself, as this trader's availability depends on the player.
  EXPECT_EQ(Portrait("quartermaster", "Check_") != nullptr, TraderAvailableFor("quartermaster", Player()));
  Change([&] { Game().GoToNextStep(); });
  // The dynamic part alone is run again after the day changes, and it must add the new trader's
  // portrait.
  Form_SelectTrader->InicializationDynamic();
  ASSERT_NE(Portrait("pell"), nullptr);
  EXPECT_EQ(Portrait("pell", "Check_"), nullptr) << "its zone is another's";
  // Hovering tells the name, the condition and the price of a contact.
  Form_SelectTrader->FaceMouseEnter(Portrait("pell"));
  EXPECT_EQ(Form_SelectTrader->L_TraderName->Caption(), TraderDisplayName("pell"));
  EXPECT_TRUE(Form_SelectTrader->L_Comands->Visible());
  // The expected price is read from the scenario's parameters, so the test follows a change of the
  // data.
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_SelectTrader->L_Comands), GetParamTraderInt("pell", "Cost", 0));
  Form_SelectTrader->FaceMouseLeave(Portrait("pell"));
  EXPECT_FALSE(Form_SelectTrader->L_Comands->Visible());
  EXPECT_EQ(Form_SelectTrader->L_TraderName->Caption(), "");
}

// The name, price and access text that pointing at a portrait shows stand above the bar under
// the buttons, not across its edge.
TEST_F(TradersScreenTest, APortraitsTextsStandAboveTheButtonsBar) {
  // On day 1 pell would have no portrait to point at.
  Change([&] { Game().GoToNextStep(); });
  Form_SelectTrader->InicializationStatic();
  Form_SelectTrader->InicializationDynamic();
  // The screen must really be shown here, because the pointer moves through the platform's window
  // instead of a direct call of the hover handler.
  fMain->ShowDialog(Form_SelectTrader, true, nullptr);
  Pump();
  for (const char* trader : {"YourGroup", "pell"}) {
    SCOPED_TRACE(trader);
    const TControl* portrait = Portrait(trader);
    ASSERT_NE(portrait, nullptr);
    const TRect bounds = dynamic_cast<const TCGControl*>(portrait)->GetClientRectWithOffset();
    FPlatform.MouseMove(Window(), {bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2});
    Pump();
    // Without this guard an empty text would cross nothing and the next check would prove nothing.
    ASSERT_FALSE(Form_SelectTrader->L_Need->Caption().empty()) << "the access text shows";
    EXPECT_EQ(AcrossTheButtonBar(*Form_SelectTrader), std::vector<std::string>{});
  }
  Form_SelectTrader->Close();
}

TEST_F(TradersScreenTest, AContactWithoutTheTradersZonePaysNothingAndSaysWhichZoneIsNeeded) {
  Change([&] { Game().GoToNextStep(); });
  const TZoneData& need = *Game().GetZoneData(GetParamTraderInt("pell", "Need", 0));
  // The refusal depends on this: the zone the trader asks for must not be the player's.
  ASSERT_NE(need.Owner(), &Player());
  const std::string shown = MessageOf([&] { Form_SelectTrader->SelectedTrader("pell", OwnZone().ZoneIndex()); });
  EXPECT_EQ(shown, KeyWith("[Common_Strings].NeedToControllZona",
                           {need.ZoneInfo().Title(), need.ZoneInfo().Location()->Title()}));
  // The purse still holds the 10 commands of SetUp.
  EXPECT_EQ(Resource(TFractionResources::frCommands), 10);
}

TEST_F(TradersScreenTest, ASaleAtTheMarketPaysAtTheTradersPriceAndTheListShowsTheNewStock) {
  // The 5 in stock is the most the window may offer; selling 3 leaves the 2 expected at the end.
  SetStock("scrap", 5);
  const TGoodsInfo& scrap = *Game().Scenario().GetGoodsByName("scrap");
  // The trader's "Buy" coefficient applies, since a sale by the player is a purchase by the
  // trader.
  const std::int32_t price = TradeScreenPrice(scrap.Cost(), GetParamCoefTraderReal("YourGroup", "Buy", scrap.Category()));
  // At a price of 0 the money check at the end would pass without any payment.
  ASSERT_GT(price, 0);
  // Starting values that no right outcome gives, so a callback that never ran fails the checks.
  std::string hint, refusal = "none", listed;
  std::int32_t maximum = -1;
  WhenShown(Form_Market, [&] {
    hint = Form_Market->Img_Trader->Hint();
    WhenShown(Window_Trading, [&] {
      maximum = Window_Trading->Maximum();
      // The count of 0 is refused and leaves the window open, so the same window then sells 3.
      Window_Trading->ValueGoods->SetValue(0);
      refusal = MessageOf([&] { Window_Trading->BTN_TradingClick(nullptr); });
      Window_Trading->ValueGoods->SetValue(3);
      Window_Trading->BTN_TradingClick(nullptr);
    });
    Form_Market->PlayerGoodsClick(Form_Market->sbPlayerList->FindComponent("Goods_" + std::to_string(scrap.Index())));
    // The list is built again once the trading window has closed.
    AtNextPass([&] {
      const auto* label = dynamic_cast<const TCGLabel*>(
          Form_Market->sbPlayerList->FindComponent("L_Goods_" + std::to_string(scrap.Index())));
      // "gone" tells a missing label from one with a wrong number.
      listed = label ? label->Caption() : "gone";
      Form_Market->BTN_BackClick(nullptr);
    });
  });
  Form_SelectTrader->SelectedTrader("YourGroup", OwnZone().ZoneIndex());
  EXPECT_EQ(hint, "YourGroup");
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(refusal, Text("[Window_Trading].Message_1"));
  EXPECT_EQ(Stock("scrap"), 2);
  EXPECT_EQ(Resource(TFractionResources::frMoney), 1000 + 3 * price);
  EXPECT_EQ(listed, "2");
}

TEST_F(TradersScreenTest, AfterARefusedCountTheCountIsSelectedSoTheNextDigitReplacesIt) {
  SetStock("scrap", 5);
  const TGoodsInfo& scrap = *Game().Scenario().GetGoodsByName("scrap");
  std::string refusal = "none", typed;
  bool keyboard = false;
  WhenShown(Form_Market, [&] {
    WhenShown(Window_Trading, [&] {
      // The player types 0 over the count and presses Enter: the refusal is closed and the
      // keys go on into the count.
      FPlatform.Type(Window(), "0");
      Pump();
      refusal = MessageOf([&] {
        // Enter is sent inside MessageOf, as the refusal it brings up is what MessageOf catches.
        PostKey(VK_RETURN);
        Pump();
      });
      // Read before the next digit is typed, so it shows where the refusal itself left the
      // keyboard.
      keyboard = fMain->cgsMainScene->KeyControl() == Window_Trading->ValueGoods;
      FPlatform.Type(Window(), "2");
      Pump();
      typed = Window_Trading->ValueGoods->Text();
      Window_Trading->BTN_BackClick(nullptr);
    });
    Form_Market->PlayerGoodsClick(Form_Market->sbPlayerList->FindComponent("Goods_" + std::to_string(scrap.Index())));
    // The market can close at once here, as this test does not read the rebuilt list.
    Form_Market->BTN_BackClick(nullptr);
  });
  Form_SelectTrader->SelectedTrader("YourGroup", OwnZone().ZoneIndex());
  EXPECT_EQ(refusal, Text("[Window_Trading].Message_1"));
  EXPECT_TRUE(keyboard) << "the count has the keyboard again";
  EXPECT_EQ(typed, "2") << "not 02: the refused count was selected";
  // The 2 was typed but never confirmed, so nothing was sold.
  EXPECT_EQ(Stock("scrap"), 5);
}

}  // namespace
