// The workshop screen: the count's bound, the goods it lists, a good's receipts, the price and
// the upgrade through the event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Zone/AmmoUp.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/ScreenFrame.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"

namespace {

TEST(AmmoUpMaximumTest, TheStockBoundsTheCountAndTheCapacityLowersItToOneAtLeast) {
  struct TCase {
    std::int32_t StockOperations, Capacity, Maximum;
  };
  const TCase cases[] = {
      {10, 2, 2},   // 3 workshops of 2, 4 operations done
      {10, 0, 1},   // no workshop: 1, which the event then refuses
      {10, -5, 1},  // more done than the workshops hold
      {3, 10, 3},
      {0, 5, 0},    // not even one operation in stock
      {0, 0, 0},
  };
  // Every row agrees with min(StockOperations, max(Capacity, 1)): 10 in stock with capacity -5
  // gives min(10, 1) = 1, while an empty stock gives 0 whatever the capacity, as the lift to one
  // never goes past the stock.
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.StockOperations << " in stock, capacity " << c.Capacity);
    EXPECT_EQ(AmmoUpMaximum(c.StockOperations, c.Capacity), c.Maximum);
  }
}

class AmmoUpScreenTest : public TEconomyScreensTest {
protected:
  void SetUp() override {
    TEconomyScreensTest::SetUp();
    // With every good outside the system group at zero, only what a test stocks itself decides
    // which receipts are usable and so which goods are listed.
    for (const TGoodsInfo* good : Game().Scenario().Goods())
      if (good->Group() != TGoodsGroup::gtSystem) SetStock(good->Identificator(), 0);
    SetPurse(100000, 10);
  }
  void AddWorkshop() {
    Change([&] { OwnZone().MakeBuild(Game().Scenario().Builds().Find("workshop")); });
  }
  // The identifiers of the goods listed, in order.
  std::vector<std::string> Listed() {
    // The Tag of each icon is an index into ReceiptsByResult, whose pairs have the resulting good
    // first. at() throws on a tag out of range, so a wrong tag fails the test instead of reading
    // past the end.
    std::vector<std::string> goods;
    const auto& pairs = Game().Scenario().Receipts().ReceiptsByResult();
    for (std::int32_t i = 0; i < Form_AmmoUp->ScrollBox1->ComponentCount(); ++i)
      goods.push_back(pairs.at(static_cast<std::size_t>(Form_AmmoUp->ScrollBox1->Components(i)->Tag()))
                          .first->Identificator());
    return goods;
  }
  // Null when the good is not listed. The tests hand the result straight to the click handler, so
  // they stock the ingredients of a receipt for the good and call Inicialization first.
  TControl* Icon(const std::string& AGood) {
    for (std::int32_t i = 0; i < Form_AmmoUp->ScrollBox1->ComponentCount(); ++i)
      if (Game().Scenario().Receipts().ReceiptsByResult().at(
              static_cast<std::size_t>(Form_AmmoUp->ScrollBox1->Components(i)->Tag())).first->Identificator() == AGood)
        return static_cast<TControl*>(Form_AmmoUp->ScrollBox1->Components(i));
    return nullptr;
  }
  static std::int32_t Value(const TCGLabel* ALabel) { return TCGLabelHelper::GetValue(*ALabel); }
};

TEST_F(AmmoUpScreenTest, AGoodIsListedWhenOneReceiptIsUsableAndOpensOnItsFirstReceipt) {
  SetStock("food", 10);
  Form_AmmoUp->Inicialization();
  EXPECT_EQ(Form_AmmoUp->L_Text3->Caption(), Text("[Form_AmmoUp].FHint3"));
  // Only the receipt from food needs no workshop.
  EXPECT_EQ(Listed(), std::vector<std::string>{"supplies"});
  // The click opens the receipt at offset 0, which needs scrap, although there is none in stock;
  // the usable receipt from food is one press of the next arrow further.
  Form_AmmoUp->ImgGoodsForUp_OnClick(Icon("supplies"));
  EXPECT_TRUE(Form_AmmoUp->cgbNext->Visible());
  const TReceipt* first = Form_AmmoUp->ShownReceipt();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->UpgradeResources()[0].Resource()->Identificator(), "scrap");
  Form_AmmoUp->cgbNextClick(nullptr);
  EXPECT_EQ(Form_AmmoUp->ShownReceipt()->UpgradeResources()[0].Resource()->Identificator(), "food");
  EXPECT_EQ(Value(Form_AmmoUp->L_Result_Count), 4);
  EXPECT_EQ(Value(Form_AmmoUp->L_CostMoney), 0) << "a receipt of one ingredient costs no money";
  // No workshop: the count's maximum is 1 and the event refuses for the capacity.
  EXPECT_EQ(Form_AmmoUp->ValueCount->MaxValue(), 1);
  // The capacity is checked by the event and not by the count, which still allows 1. The refusal
  // shows as a message, and the 10 food stay in stock.
  EXPECT_EQ(Lines(MessageOf([&] { Form_AmmoUp->BTN_AmmoUpClick(nullptr); })), Text("[Form_AmmoUp].Message_1"));
  EXPECT_EQ(Stock("food"), 10);
  // From offset 1 the first press reaches 2, the last of the three receipts, and the other two
  // change nothing. One press back must then give 1, which shows that the extra presses were not
  // counted.
  Form_AmmoUp->cgbNextClick(nullptr);
  Form_AmmoUp->cgbNextClick(nullptr);
  Form_AmmoUp->cgbNextClick(nullptr);
  EXPECT_EQ(Form_AmmoUp->FReceiptOffset, 2) << "the arrow stops at the last receipt";
  Form_AmmoUp->cgbPrevClick(nullptr);
  EXPECT_EQ(Form_AmmoUp->FReceiptOffset, 1);
}

// Follows one upgrade from the stock to the new list. An operation of the third receipt takes 4
// scrap and 1 lowparts and makes 8 supplies, so a count of 2 takes 8 scrap and 2 lowparts and
// makes 16.
TEST_F(AmmoUpScreenTest, AnUpgradeTakesTheIngredientsAndRebuildsTheListFromTheNewStock) {
  AddWorkshop();
  SetStock("scrap", 8);
  SetStock("lowparts", 5);
  Form_AmmoUp->Inicialization();
  EXPECT_EQ(Form_AmmoUp->L_Text3->Caption(), CountKeyWith("[Form_AmmoUp].LHint_1", 3, {3}));
  EXPECT_EQ(Form_AmmoUp->L_Text5->Caption(), KeyWith("[Form_AmmoUp].LHint_3", {1}));
  Form_AmmoUp->ImgGoodsForUp_OnClick(Icon("supplies"));
  Form_AmmoUp->cgbNextClick(nullptr);
  Form_AmmoUp->cgbNextClick(nullptr);
  ASSERT_EQ(Form_AmmoUp->ShownReceipt()->UpgradeResources()[1].Resource()->Identificator(), "lowparts");
  // 8 scrap make two operations; the workshop could do three.
  EXPECT_EQ(Form_AmmoUp->ValueCount->MaxValue(), 2);
  Form_AmmoUp->ValueCount->SetValue(2);
  EXPECT_EQ(Value(Form_AmmoUp->L_Result_Count), 16);
  EXPECT_EQ(Value(Form_AmmoUp->L_Instrumets_Count), 2);
  EXPECT_EQ(Value(Form_AmmoUp->L_CostMoney), 2040);  // 40 x 25.5 x 2
  EXPECT_EQ(Value(Form_AmmoUp->L_CostComands), 1);
  // Read before the click, so that the check below is on the gain of 16 and not on a fixed total.
  const std::int32_t supplies = Stock("supplies");
  // An empty string means that no message window came up, so the upgrade was not refused.
  EXPECT_EQ(MessageOf([&] { Form_AmmoUp->BTN_AmmoUpClick(nullptr); }), "");
  EXPECT_EQ(Stock("scrap"), 0);
  EXPECT_EQ(Stock("lowparts"), 3);
  EXPECT_EQ(Stock("supplies"), supplies + 16);
  EXPECT_EQ(Resource(TFractionResources::frMoney), 100000 - 2040);
  // After the upgrade no receipt is open any more: the button and the count are hidden until a
  // good is chosen again.
  EXPECT_FALSE(Form_AmmoUp->BTN_AmmoUp->Visible());
  EXPECT_FALSE(Form_AmmoUp->ValueCount->Visible());
  EXPECT_TRUE(Listed().empty()) << "the scrap ran short";
  // Two of the workshop's three operations are used up, so the hint now counts 1.
  EXPECT_EQ(Form_AmmoUp->L_Text3->Caption(), CountKeyWith("[Form_AmmoUp].LHint_1", 1, {1}));
}

// A receipt of one ingredient shows that ingredient with what the count takes of it, no sum
// with an empty second place.
TEST_F(AmmoUpScreenTest, AReceiptOfOneIngredientShowsItWithItsQuantity) {
  // The stocks allow a count of 2 on both receipts visited: 40 food make 4 operations, which the
  // workshop cuts to 3, and 8 scrap with 5 lowparts make 2.
  AddWorkshop();
  SetStock("food", 40);
  SetStock("scrap", 8);
  SetStock("lowparts", 5);
  Form_AmmoUp->Inicialization();
  Form_AmmoUp->ImgGoodsForUp_OnClick(Icon("supplies"));
  const TGoodsInfo& food = *Game().Scenario().GetGoodsByName("food");
  // The first receipt has two ingredients, the second one (10 food make 4 supplies), the third two.
  struct TCase {
    std::int32_t Offset;
    bool One;
  };
  // The receipt of one ingredient is visited twice, the second time coming back from one of two,
  // so that controls shown for the two must be hidden again. The loops press the arrows until the
  // offset is reached; as the next arrow stops at offset 2, a larger Offset here would never end.
  for (const TCase& c : {TCase{1, true}, TCase{2, false}, TCase{1, true}}) {
    SCOPED_TRACE(c.Offset);
    while (Form_AmmoUp->FReceiptOffset < c.Offset) Form_AmmoUp->cgbNextClick(nullptr);
    while (Form_AmmoUp->FReceiptOffset > c.Offset) Form_AmmoUp->cgbPrevClick(nullptr);
    const TReceipt& receipt = *Form_AmmoUp->ShownReceipt();
    // A receipt of one ingredient has a null Resource in its second place, so that place must not
    // be read before this is known.
    ASSERT_EQ(receipt.UpgradeResources()[1].Resource() == nullptr, c.One);
    // The controls of the first place and the plus go away for a single ingredient, which is shown
    // in the second place, the one beside the count.
    for (TControl* first : std::initializer_list<TControl*>{Form_AmmoUp->L_Plus, Form_AmmoUp->Img_Logo_Goods,
                                                             Form_AmmoUp->cglRes1Count})
      EXPECT_EQ(first->Visible(), !c.One) << first->Name();
    for (TControl* second : std::initializer_list<TControl*>{Form_AmmoUp->Img_Logo_NeedUpgrade, Form_AmmoUp->cglRes2Count,
                                                              Form_AmmoUp->L_Instrumets_Count, Form_AmmoUp->ValueCount})
      EXPECT_TRUE(second->Visible()) << second->Name();
    EXPECT_NE(Form_AmmoUp->Img_Logo_NeedUpgrade->Picture(), nullptr);
    // The second place shows ingredient 0 when it is the only one and ingredient 1 otherwise, so
    // the expected hint, stock and quantity all come from the same entry.
    const TResourceQuantity& shown = receipt.UpgradeResources()[c.One ? 0 : 1];
    EXPECT_EQ(Form_AmmoUp->Img_Logo_NeedUpgrade->Hint(), GoodHint(*shown.Resource()));
    EXPECT_EQ(Value(Form_AmmoUp->cglRes2Count), Stock(shown.Resource()->Identificator()));
    Form_AmmoUp->ValueCount->SetValue(2);
    EXPECT_EQ(Value(Form_AmmoUp->L_Instrumets_Count), 2 * shown.Quantity());
    EXPECT_EQ(Value(Form_AmmoUp->L_Result_Count), 2 * receipt.ResultResource().Quantity());
  }
  // The last case leaves the food receipt open with a count of 2: 40 food in stock, of which 2 x
  // 10 = 20 would be taken.
  EXPECT_EQ(Form_AmmoUp->Img_Logo_NeedUpgrade->Hint(), GoodHint(food));
  EXPECT_EQ(Value(Form_AmmoUp->cglRes2Count), 40);
  EXPECT_EQ(Value(Form_AmmoUp->L_Instrumets_Count), 20);
}

TEST_F(AmmoUpScreenTest, IconsDoNothingWhileTheInterfaceIsReadOnly) {
  // The food makes supplies listed, so Icon finds a real icon and only the lock can be the reason
  // that the click opens no receipt.
  SetStock("food", 10);
  Form_AmmoUp->Inicialization();
  Lobby().LockPlayer();
  Form_AmmoUp->ImgGoodsForUp_OnClick(Icon("supplies"));
  Lobby().UnlockPlayer();
  EXPECT_EQ(Form_AmmoUp->ShownReceipt(), nullptr);
  EXPECT_FALSE(Form_AmmoUp->BTN_AmmoUp->Visible());
}

}  // namespace
