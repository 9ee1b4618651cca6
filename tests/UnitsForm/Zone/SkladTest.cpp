// The stock screen: which goods each filter lists, from the world screen and from the rating,
// and the filter's name.
#include <gtest/gtest.h>

#include <set>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/GoodsInfo.h"
#include "UnitsForm/Zone/Sklad.h"
#include "UnitsWindow/ScreenFrame.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"

namespace {

using enum TGoodsGroup;

TEST(SkladFilterTest, TheAllFilterStartsAtTheMinimumGroupAndAnEmptyStockIsNeverListed) {
  // Group and Stock describe the good, while Filter and Minimum describe the screen. gtUnknown as
  // the filter stands for all goods, and only then does Minimum matter.
  struct TCase {
    TGoodsGroup Group;
    std::int32_t Stock;
    TGoodsGroup Filter, Minimum;
    bool Listed;
  };
  const TCase cases[] = {
      {gtSystem, 5, gtUnknown, gtResources, false},     // the world screen's all filter
      {gtResources, 5, gtUnknown, gtResources, true},
      {gtAmmunition, 5, gtUnknown, gtResources, true},
      {gtOther, 5, gtUnknown, gtResources, true},
      {gtUnknown, 5, gtUnknown, gtResources, true},     // its group equals the all filter's
      {gtSystem, 5, gtUnknown, gtSystem, true},         // the rating's all filter
      {gtSystem, 5, gtSystem, gtResources, true},       // a group filter ignores the minimum
      {gtResources, 5, gtAmmunition, gtResources, false},
      {gtAmmunition, 0, gtUnknown, gtResources, false},
      {gtAmmunition, -3, gtAmmunition, gtSystem, false},
  };
  for (const TCase& c : cases) {
    // The trace prints the enums as numbers, so a failing row can be found from the message alone.
    SCOPED_TRACE(testing::Message() << "group " << Ord(c.Group) << " stock " << c.Stock << " filter " << Ord(c.Filter)
                                    << " minimum " << Ord(c.Minimum));
    EXPECT_EQ(SkladListsGood(c.Group, c.Stock, c.Filter, c.Minimum), c.Listed);
  }
}

// Listed reads what the grid really holds and Expected works out the same set from the scenario
// and the stock, so the tests compare whole sets and notice extra goods as well as missing ones.
class SkladScreenTest : public TEconomyScreensTest {
protected:
  // The goods the grid shows, by icon name.
  std::set<std::string> Listed() {
    std::set<std::string> names;
    // The scroll box may own other components too, so only names beginning with Goods_ are taken.
    // Asking rfind to search from position 0 makes it a plain prefix test.
    for (std::int32_t i = 0; i < Form_Sklad->ScrollBox1->ComponentCount(); ++i) {
      const std::string& name = Form_Sklad->ScrollBox1->Components(i)->Name();
      if (name.rfind("Goods_", 0) == 0) names.insert(name);
    }
    return names;
  }
  // Repeats the listing rule independently of SkladListsGood. With the all filter a good needs a
  // group at or above AMinimum in enum order, or gtUnknown itself; with another filter its group
  // must match exactly. Either way the stock must be above 0.
  std::set<std::string> Expected(const TFractionData& AFraction, TGoodsGroup AFilter, TGoodsGroup AMinimum) {
    std::set<std::string> names;
    for (const TGoodsInfo* good : Game().Scenario().Goods()) {
      const std::int32_t stock = AFraction.GetStock(good->Identificator());
      const bool listed = stock > 0 && (AFilter == gtUnknown ? Ord(good->Group()) >= Ord(AMinimum) || good->Group() == gtUnknown
                                                             : good->Group() == AFilter);
      // The index in the scenario makes the name unique, and it has to match the icon names in the
      // grid.
      if (listed) names.insert("Goods_" + std::to_string(good->Index()));
    }
    return names;
  }
};

TEST_F(SkladScreenTest, FromTheWorldScreenTheSystemGoodsAndTheirButtonAreLeftOut) {
  Form_Sklad->Inicialization(&Player(), gtResources);
  EXPECT_FALSE(Form_Sklad->BTN_System->Visible());
  EXPECT_EQ(Form_Sklad->L_SelectFilter->Caption(), Text("[Form_Sklad].FT_0"));
  const std::set<std::string> all = Listed();
  EXPECT_EQ(all, Expected(Player(), gtUnknown, gtResources));
  // Guards the comparison above, which two empty sets would also pass.
  EXPECT_FALSE(all.empty());
  // The handler learns the filter from the button passed as the sender, so the same call serves
  // every group.
  Form_Sklad->BTN_FilterClick(Form_Sklad->BTN_Ammunition);
  EXPECT_EQ(Form_Sklad->L_SelectFilter->Caption(), Text("[Form_Sklad].FT_3"));
  EXPECT_EQ(Listed(), Expected(Player(), gtAmmunition, gtResources));
  // A new opening starts again from the all filter.
  Form_Sklad->Inicialization(&Player(), gtResources);
  EXPECT_EQ(Form_Sklad->L_SelectFilter->Caption(), Text("[Form_Sklad].FT_0"));
  EXPECT_EQ(Listed(), all);
}

TEST_F(SkladScreenTest, FromTheRatingEveryGroupOfAnyFractionAndAnEmptyStockGivesAnEmptyGrid) {
  // Not the player's own fraction: the screen must list the stock of the fraction it is given.
  TFractionData& other = Fraction("drifters");
  Form_Sklad->Inicialization(&other, gtSystem);
  EXPECT_TRUE(Form_Sklad->BTN_System->Visible());
  EXPECT_EQ(Listed(), Expected(other, gtUnknown, gtSystem));
  Form_Sklad->BTN_FilterClick(Form_Sklad->BTN_System);
  EXPECT_EQ(Listed(), Expected(other, gtSystem, gtSystem));
  Change([&] {
    // Takes exactly what each good has, bringing every stock to 0 while the goods themselves
    // remain in the scenario.
    for (const TGoodsInfo* good : Game().Scenario().Goods()) other.TakeStock(good->Identificator(), other.GetStock(good->Identificator()));
  });
  // Opening again fills the grid from the emptied stock.
  Form_Sklad->Inicialization(&other, gtSystem);
  EXPECT_TRUE(Listed().empty());
}

}  // namespace
