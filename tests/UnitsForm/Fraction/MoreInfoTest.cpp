// The fraction statistics screen: its figures from the game, its texts, the judge's view, and
// the screens it opens.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/AboutScenario.h"
#include "UnitsForm/Fraction/Advisor.h"
#include "UnitsForm/Fraction/Ideology.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsForm/Fraction/RulesForm.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

class MoreInfoTest : public TFractionScreensTest {
protected:
  // A failed assertion in BeginGame only leaves that function, but as it happens during SetUp,
  // gtest then skips the test body.
  void SetUp() override { BeginGame("jorv", "vurnbasin", "wardens"); }
};

TEST_F(MoreInfoTest, FoodIsEachUnitTimesItsRankNumber) {
  // The test puts troops in Zone(0) and Zone(1), so the player must hold at least two zones.
  ASSERT_GT(Player().ZonesCount(), 1);
  Change([&] {
    // Each zone is emptied first, so the scenario's own garrisons do not add to the figures worked
    // out below.
    for (TZoneData* zone : Player().Zones()) zone->SetTroops({});
    Player().Zone(0)->SetTroops({{3, 0, 0, 1}});
  });
  const TFractionStatistics figures = FractionStatistics(Player());
  // Three units of the first rank eat 1 each and one of the fourth eats 4, which makes 7.
  EXPECT_EQ(figures.Food, 3 * 1 + 1 * 4);
  EXPECT_EQ(figures.Units, (std::array<std::int32_t, 4>{3, 0, 0, 1}));
  Change([&] { Player().Zone(1)->SetTroops({{0, 2, 0, 0}}); });
  // The second zone adds two units of rank 2, so 7 + 4 = 11: food is summed over the zones.
  EXPECT_EQ(FractionStatistics(Player()).Food, 7 + 2 * 2);
}

TEST_F(MoreInfoTest, TheRecruitBonusCountsOnlyForZonesThatOfferTheRank) {
  // Taken before the upgrades, so that the differences below hold only what the upgrades add.
  const TFractionStatistics before = FractionStatistics(Player());
  Change([&] {
    Player().AddUpgrade("drillyard");
    Player().AddUpgrade("recruiting");
  });
  const std::int32_t bonus = Player().GetSummaBonusOfUpgrade("UpRecruitsCountComming");
  ASSERT_GT(bonus, 0);
  const TFractionStatistics after = FractionStatistics(Player());
  bool someRankWithout = false;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    SCOPED_TRACE(Ord(rank));
    std::int32_t offering = 0;
    // The comparison adds 1 for each zone that offers the rank. With a bonus of 2 and three such
    // zones the rank must grow by 6; with no such zone it must not grow at all.
    for (const TZoneData* zone : Player().Zones()) offering += zone->GetRecruits()[rank] > 0;
    someRankWithout = someRankWithout || offering == 0;
    EXPECT_EQ(after.Recruits[Ord(rank)] - before.Recruits[Ord(rank)], bonus * offering);
  }
  // Without a rank that no zone offers, the loop above would pass without ever testing the zero
  // case.
  EXPECT_TRUE(someRankWithout) << "the sample has a rank no zone of the wardens offers";
}

TEST_F(MoreInfoTest, TheScreenShowsTheFiguresWithTheirTextsAndHints) {
  Form_MoreInfo->Inicialization();
  const TFractionStatistics figures = FractionStatistics(Player());
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TCGLabelHelper::GetValue(*Form_MoreInfo->L_Count_Units[i]), figures.Units[i]);
    EXPECT_EQ(TCGLabelHelper::GetValue(*Form_MoreInfo->L_Count_Recruits[i]), figures.Recruits[i]);
    const std::string& title = Player().UnitTemplates(static_cast<TTypeRecruit>(i)).Title;
    EXPECT_EQ(Form_MoreInfo->Img_MiniLogo_Units[i]->Hint(),
              FormatDataText(Text("[Common_Strings].MiniIcon_Unit_Rang"), title));
    EXPECT_EQ(Form_MoreInfo->Img2_MiniLogo_Units[i]->Hint(),
              FormatDataText(Text("[Common_Strings].MiniIcon_Unit_Recruit"), title));
  }
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_MoreInfo->L_Count_Comands), figures.Comands);
  EXPECT_GT(figures.Comands, 0);
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_MoreInfo->L_Count_Food), figures.Food);
  // Pairs a label's name with the value its caption must contain, taken straight from the player's
  // fraction.
  const std::pair<const char*, std::int32_t> lines[] = {
      {"L_Stat_1", Player().BonusSpy()},
      {"L_Stat_9", Player().GetBonusForDefenders().Range},
      {"L_Stat_22", Player().GetCostCPSpy()},
      {"L_Stat_24", Player().GetCostChangeMainBase()},
      {"L_Stat_27", Player().GetSummaBonusOfUpgrade("IdeologyChangeBonus")}};
  for (const auto& [name, value] : lines) {
    SCOPED_TRACE(name);
    // Finds the label's place in L_Stats by name. That place, and not the number in the name,
    // selects the text key: L_Stat_24 stands at place 13 and reads StatsHint40.
    std::size_t i = 0;
    while (i < Form_MoreInfo->L_Stats.size() && Form_MoreInfo->L_Stats[i]->Name() != name) ++i;
    // A name that is not found leaves i at the size; stopping here keeps the next line from
    // reading past the end.
    ASSERT_LT(i, Form_MoreInfo->L_Stats.size());
    EXPECT_EQ(Form_MoreInfo->L_Stats[i]->Caption(), FormatDataText(Text(FractionStatisticKey(i)), value));
  }
  EXPECT_STREQ(FractionStatisticKey(13), "[Common_Strings].StatsHint40") << "L_Stat_24 reads the 40th hint";
  EXPECT_EQ(Form_MoreInfo->BTN_Rules->Caption(), Text("[Buttons].BTN_Rules.Text"));
}

TEST_F(MoreInfoTest, AJudgeSeesNoAdvisorIdeologyOrRulesButtons) {
  // Read while the player still holds a fraction, so that it can be given back below.
  const std::int32_t own = Player().FractionIndex();
  // The value -2 in place of a fraction's index makes player 0 a judge.
  Lobby().SetPlayerFraction(0, -2);
  Form_MoreInfo->Inicialization();
  for (TCGButton* button : {Form_MoreInfo->BTN_Advisor, Form_MoreInfo->BTN_Ideology, Form_MoreInfo->BTN_Rules})
    EXPECT_FALSE(button->Visible()) << button->Name();
  EXPECT_TRUE(Form_MoreInfo->BTN_Target->Visible());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_MoreInfo->L_Count_Food), 0) << "no fraction of its own";
  Lobby().SetPlayerFraction(0, own);
  // The same form is filled a second time to show that the buttons hidden for the judge come back.
  Form_MoreInfo->Inicialization();
  EXPECT_TRUE(Form_MoreInfo->BTN_Rules->Visible());
}

TEST_F(MoreInfoTest, EachButtonOpensItsScreenOverTheStatisticsAndBackReturns) {
  const std::pair<TCGButton*, TFractionScreen*> buttons[] = {{Form_MoreInfo->BTN_Advisor, Form_Advisor},
                                                             {Form_MoreInfo->BTN_Ideology, Form_Ideology},
                                                             {Form_MoreInfo->BTN_Rules, Form_FractionRules},
                                                             {Form_MoreInfo->BTN_Target, Form_AboutScenario}};
  Form_MoreInfo->Inicialization();
  for (const auto& [button, screen] : buttons) {
    SCOPED_TRACE(screen->Name());
    bool opened = false;
    // Runs inside the loop of the ShowModal below. The inner action is queued before the click
    // because the click does not return until the opened screen closes. The order is: click, inner
    // check, back from the screen, back from the statistics, and then ShowModal returns. The
    // locals captured by reference outlive both actions for that reason.
    AtNextPass([&, screen = screen] {
      // Inside the statistics' loop: the button opens the next screen with a loop of its own.
      AtNextPass([&, screen] {
        // Looked at while the second screen is open; once it closes, the statistics may be visible
        // again and the check would prove nothing.
        opened = fMain->CurrentDialogIs(screen) && !Form_MoreInfo->Visible();
        screen->BTN_BackClick(nullptr);
      });
      button->OnClick(button);
      Form_MoreInfo->BTN_BackClick(nullptr);
    });
    Form_MoreInfo->ShowModal(true);
    // Stays false if the inner action never ran, for example because the button opened nothing
    // with a loop of its own.
    EXPECT_TRUE(opened);
  }
}

}  // namespace
