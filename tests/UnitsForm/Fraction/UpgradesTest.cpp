// The upgrades screen: its grid's columns, the buttons of owned upgrades, the purchase with
// its refusals taken from the event, and the information shown on hovering.
#include <gtest/gtest.h>

#include <algorithm>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/Upgrades.h"
#include "UnitsGameLogic/Lobby.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

// Checks the upgrades screen in two parts: the column arithmetic as a plain function over a table
// of sizes, then the opened form with a real player. Form_Tech is filled in SetUp, and its buttons
// are found through the position of their upgrade in the scenario's list. A purchase runs from Buy
// through the confirmation and the click to either a refusal message or a changed player, button
// and status text. Prices are met by setting the purse before the click.
TEST(UpgradeGridTest, ColumnsFitTheBoxAndMakeRoomForTheScrollBarWhenTheGridScrolls) {
  struct TCase {
    std::int32_t Width, Height, Bar, Count, Columns;
  };
  // A button takes 105 pixels, but a remainder of 100 is enough for one more column. With 25
  // upgrades, 12 columns would need a third row, so the bar is taken off: 1264 - 16 = 1248 = 11 *
  // 105 + 93, and 93 is too little for a twelfth.
  const TCase cases[] = {
      {1264, 312, 16, 10, 12},  // 1264 div 105 = 12, remainder 4
      {1255, 312, 16, 10, 12},  // 11 columns and a remainder of 100: one more
      {1254, 312, 16, 10, 11},  // a remainder of 99 holds no button
      {1264, 312, 16, 24, 12},  // two rows counted: 24 buttons fit without scrolling
      {1264, 312, 16, 25, 11},  // scrolling: the bar's 16 pixels leave 1248
      {1264, 100, 0, 40, 12},   // a bar without width takes nothing
      {50, 100, 16, 3, 1},      // narrower than a button: one column still
      {1264, 312, 16, 0, 12},   // no upgrades
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << ", " << c.Count << " upgrades");
    EXPECT_EQ(UpgradeGridColumns(c.Width, c.Height, c.Bar, c.Count), c.Columns);
  }
}

class UpgradesScreenTest : public TFractionScreensTest {
protected:
  void SetUp() override {
    BeginGame("jorv", "vurnbasin", "wardens");
    Form_Tech->Inicialization();
  }
  // Buttons are named by list position, "Tech0" for the first upgrade. The result is null for an
  // identificator not in the list, or when the component found is not a button.
  TCGButton* Button(const std::string& AUpgrade) {
    const TUpgradesList& list = Game().Scenario().Upgrades();
    for (std::int32_t i = 0; i < list.Count(); ++i)
      if (list[i]->Identificator() == AUpgrade)
        return dynamic_cast<TCGButton*>(Form_Tech->cgsbList->FindComponent("Tech" + std::to_string(i)));
    return nullptr;
  }
  // Sets both amounts outright, replacing whatever the game began with, so each case knows exactly
  // what can be paid.
  void SetPurse(std::int32_t AMoney, std::int32_t ACommands) {
    Change([&] {
      Player().SetResources(TFractionResources::frMoney, AMoney);
      Player().SetResources(TFractionResources::frCommands, ACommands);
    });
  }
  // Clicks the upgrade's button and confirms; the message shown, if any.
  std::string Buy(const std::string& AUpgrade) {
    // Arranged ahead of the click, which asks for the confirmation.
    AnswerConfirmation(true);
    return MessageOf([&] { Form_Tech->Img_TechClick(Button(AUpgrade)); });
  }
};

TEST_F(UpgradesScreenTest, TheGridHoldsEveryUpgradeAndDisablesTheOwnedOnes) {
  const TUpgradesList& list = Game().Scenario().Upgrades();
  // With an empty list the loop below would pass without checking anything.
  ASSERT_GT(list.Count(), 0);
  EXPECT_EQ(Form_Tech->cgsbList->ComponentCount(), list.Count());
  for (const TUpgradeInfo* upgrade : list) {
    SCOPED_TRACE(upgrade->Identificator());
    TCGButton* button = Button(upgrade->Identificator());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Enabled(), !Player().HasUpgrade(upgrade->Identificator()));
    EXPECT_NE(button->DefaultPicture(), nullptr);
    EXPECT_NE(button->DisabledPicture(), nullptr);
  }
  // Pins one owned upgrade by name, so the comparison in the loop is known to have met the
  // disabled case.
  EXPECT_FALSE(Button("signalnet")->Enabled()) << "the wardens begin with it";
  Form_Tech->Inicialization();
  EXPECT_EQ(Form_Tech->cgsbList->ComponentCount(), list.Count()) << "a new opening rebuilds, it does not add";
  EXPECT_EQ(Form_Tech->L_Form->Caption(), Text("[Form_Tech].TitleText"));
}

TEST_F(UpgradesScreenTest, RefusalsComeFromTheEventAndLeaveTheButtonEnabled) {
  struct TCase {
    const char* Upgrade;
    std::int32_t Money, Commands;
    std::string Refusal;
  };
  // The first case has plenty of both resources, leaving the missing parent upgrade as the only
  // reason. With nothing in the purse both shortages are reported, money first; with money alone,
  // just the commands.
  const TCase cases[] = {
      {"fieldradio", 100000, 100, Text("[Common_Strings].NeedOtherUpgrade")},
      {"signalnet2", 0, 0, Text("[Common_Strings].NotEnoughMoney") + "\r" + Text("[Common_Strings].NotEnoughCommands")},
      {"signalnet2", 100000, 0, Text("[Common_Strings].NotEnoughCommands")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Upgrade) + " with " + std::to_string(c.Money) + " and " + std::to_string(c.Commands));
    SetPurse(c.Money, c.Commands);
    // The message window shows the reasons one a line.
    std::string expected = c.Refusal;
    // Both texts are brought to the same line break, so the comparison is about the reasons and
    // their order, not about which break character the window uses.
    std::replace(expected.begin(), expected.end(), '\r', '\n');
    std::string shown = Buy(c.Upgrade);
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    EXPECT_EQ(shown, expected);
    // A refusal must not look like a purchase: the button stays usable for another try.
    EXPECT_TRUE(Button(c.Upgrade)->Enabled());
    EXPECT_FALSE(Player().HasUpgrade(c.Upgrade));
  }
}

TEST_F(UpgradesScreenTest, APurchasePaysDisablesTheButtonAndOwnsTheUpgrade) {
  SetPurse(1000, 10);
  EXPECT_EQ(Buy("signalnet2"), "");
  EXPECT_TRUE(Player().HasUpgrade("signalnet2"));
  EXPECT_FALSE(Button("signalnet2")->Enabled());
  // The same text that hovering shows for an owned upgrade.
  EXPECT_EQ(Form_Tech->L_Status->Caption(), Text("[Form_Tech].FT_1"));
  // The upgrade costs 900 money and 3 commands: 1000 - 900 = 100 and 10 - 3 = 7.
  EXPECT_EQ(Player().GetResources(TFractionResources::frMoney), 100);
  EXPECT_EQ(Player().GetResources(TFractionResources::frCommands), 7);
}

TEST_F(UpgradesScreenTest, ARefusedConfirmationOrAReadOnlyInterfaceBuysNothing) {
  // Enough for the price of 900 and 3, so only the declined answer or the lock can stop the
  // purchase.
  SetPurse(1000, 10);
  AnswerConfirmation(false);
  EXPECT_EQ(MessageOf([&] { Form_Tech->Img_TechClick(Button("signalnet2")); }), "");
  EXPECT_FALSE(Player().HasUpgrade("signalnet2"));
  Lobby().LockPlayer();
  Form_Tech->Img_TechClick(Button("signalnet2"));  // no confirmation: nothing at all
  Lobby().UnlockPlayer();
  EXPECT_FALSE(Player().HasUpgrade("signalnet2"));
  EXPECT_TRUE(Button("signalnet2")->Enabled());
}

TEST_F(UpgradesScreenTest, HoveringShowsPriceTextStatusAndParentAndLeavingOrBackEmptiesThem) {
  // The example needs an upgrade that is not yet owned and has a parent; signalnet, hovered
  // afterwards, is the opposite on both counts.
  const TUpgradeInfo& upgrade = *Game().Scenario().GetUpgradeByName("signalnet2");
  Form_Tech->Img_TechMouseEnter(Button("signalnet2"));
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Tech->L_Money), upgrade.CostMoney());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Tech->L_Comands), upgrade.CostCommands());
  EXPECT_EQ(Form_Tech->L_Description->Caption(), upgrade.Title() + "\r" + upgrade.Description());
  EXPECT_EQ(Form_Tech->L_Status->Caption(), Text("[Form_Tech].FT_2"));
  EXPECT_EQ(Form_Tech->L_Need_Tech->Caption(), Game().Scenario().GetUpgradeByName("signalnet")->Title());
  // Entered without leaving the first button, so the new texts must replace the old ones,
  // including the parent's title, which becomes empty.
  Form_Tech->Img_TechMouseEnter(Button("signalnet"));
  EXPECT_EQ(Form_Tech->L_Status->Caption(), Text("[Form_Tech].FT_1"));
  EXPECT_EQ(Form_Tech->L_Need_Tech->Caption(), "") << "no parent";
  Form_Tech->Img_TechMouseLeave(Button("signalnet"));
  // The two price labels must end up empty as well, not showing a zero.
  for (TCGLabel* label : {Form_Tech->L_Money, Form_Tech->L_Comands, Form_Tech->L_Description, Form_Tech->L_Status,
                          Form_Tech->L_Need_Tech})
    EXPECT_EQ(label->Caption(), "") << label->Name();
}

}  // namespace
