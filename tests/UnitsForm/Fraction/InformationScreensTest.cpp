// The tutorial's paging and the scenario information: goals, options of the game and the
// achievements with their hint; a tutorial without pages and an achievement count out of
// range are reported and shown empty.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/AboutScenario.h"
#include "UnitsForm/Fraction/Tutorial.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"
#include "platform/Input.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

using InformationScreensTest = TFractionScreensTest;

TEST_F(InformationScreensTest, TheTutorialPagesStopAtBothEndsAndKeepTheirPageUntilAGameBegins) {
  BeginGame("jtu", "firststeps", "wardens");
  const TTutorialInfo& tutorial = TGameEngine::Scenario()->Tutorial();
  ASSERT_EQ(tutorial.PageCount(), 5);
  // Inicialization alone keeps the last page, so Reset gives the steps below a known start at page
  // 1.
  Form_Tutorial->Reset();
  Form_Tutorial->Inicialization();
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Tutorial->L_Page_All), 5);
  struct TStep {
    bool Next;
    std::int32_t Page;
  };
  // Left on page 1 stays on 1, four clicks to the right reach page 5, a fifth stays there, and
  // left then gives 4. The last step shows that the extra click at the end was not counted.
  const TStep steps[] = {{false, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}, {true, 5}, {false, 4}};
  for (const TStep& step : steps) {
    if (step.Next)
      Form_Tutorial->BTN_Right_PageClick(nullptr);
    else
      Form_Tutorial->BTN_Left_PageClick(nullptr);
    SCOPED_TRACE(step.Page);
    EXPECT_EQ(Form_Tutorial->CurrentPage, step.Page);
    EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Tutorial->L_Page_Now), step.Page);
    // Pages count from 1 but PageText counts from 0, so page 5 shows PageText(4).
    EXPECT_EQ(Form_Tutorial->L_TutorialText->Caption(), tutorial.PageText(step.Page - 1));
    // A caption beginning with "<" is taken as the sign of a text that was not found.
    EXPECT_FALSE(Form_Tutorial->L_TutorialText->Caption().starts_with("<")) << "the page's text exists";
    EXPECT_TRUE(Form_Tutorial->Img_ScreenShot->Visible());
    EXPECT_NE(Form_Tutorial->Img_Face_Advisor->Picture(), nullptr);
  }
  Form_Tutorial->Inicialization();
  EXPECT_EQ(Form_Tutorial->CurrentPage, 4) << "kept between openings";
  // The arrow keys page while the tutorial is the current dialog.
  AtNextPass([this] {
    PostKey(VK_LEFT);
    AtNextPass([this] {
      PostKey(VK_ESCAPE);
    });
  });
  Form_Tutorial->ShowModal(true);
  // One left arrow from the kept page 4.
  EXPECT_EQ(Form_Tutorial->CurrentPage, 3);
  Form_Tutorial->Reset();
  Form_Tutorial->Inicialization();
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Tutorial->L_Page_Now), 1);
  EXPECT_FALSE(fMain->ErrorVisible());
}

TEST_F(InformationScreensTest, ATutorialWithoutPagesIsReportedAndShowsNothing) {
  BeginGame("jorv", "ferrocove", "wardens");
  ASSERT_EQ(TGameEngine::Scenario()->Tutorial().PageCount(), 0);
  Form_Tutorial->Inicialization();
  // The report appears through the main loop, so it gets two passes before it is looked for.
  Pump(2);
  EXPECT_TRUE(fMain->ErrorVisible()) << "reported";
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Tutorial->L_Page_All), 0);
  EXPECT_EQ(Form_Tutorial->L_TutorialText->Caption(), "");
  EXPECT_FALSE(Form_Tutorial->Img_ScreenShot->Visible());
  // With no pages there is nothing to turn to: the click must leave the text empty and not read a
  // page.
  Form_Tutorial->BTN_Right_PageClick(nullptr);
  EXPECT_EQ(Form_Tutorial->L_TutorialText->Caption(), "");
}

TEST_F(InformationScreensTest, TheScenarioScreenShowsGoalsOptionsAndTheAchievementsWithTheirHint) {
  BeginGame("jorv", "vurnbasin", "wardens");
  Form_AboutScenario->Inicialization();
  const TScenarioSettingsInfo& info = *TGameEngine::ScenarioSettings();
  EXPECT_EQ(Form_AboutScenario->L_ScenarioName->Caption(), info.Title());
  EXPECT_EQ(Form_AboutScenario->L_Victory->Caption(), info.ScenarioVictoryDescription());
  EXPECT_EQ(Form_AboutScenario->L_Lose->Caption(), info.ScenarioLoseDescription());
  EXPECT_EQ(Form_AboutScenario->L_Description->Caption(), info.Description());
  EXPECT_EQ(Form_AboutScenario->L_Dif_Status->Caption(), Text("[Common_Strings].DifLevel2")) << "skilled";
  EXPECT_EQ(Form_AboutScenario->L_RA_Status->Caption(), Lobby().TitleThroughAlliesMoveOption());
  // The expected text follows the lobby's own option, so the check holds whichever way the game
  // was started.
  EXPECT_EQ(Form_AboutScenario->L_Burst_Status->Caption(),
            Text(Lobby().EnableBurst() ? "[Common_Strings].Status1" : "[Common_Strings].Status2"));
  ASSERT_EQ(info.AchievementsCount(), 6);
  // Walks all the icon slots and not just the six in use, so that slots from 7 upwards are proved
  // hidden.
  for (std::int32_t n = 1; n <= TForm_AboutScenario::kMaxAchievements; ++n) {
    SCOPED_TRACE(n);
    TCGImage& icon = *Form_AboutScenario->Icon_Achievement[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(icon.Visible(), n <= 6);
    if (n <= 6) {
      EXPECT_NE(icon.Picture(), nullptr);
    }
  }
  // Slot 1 is the second achievement, which is why the hint is expected to read the texts of
  // Achiv-2.
  Form_AboutScenario->Icon_AchievementMouseEnter(Form_AboutScenario->Icon_Achievement[1]);
  EXPECT_TRUE(Form_AboutScenario->P_AchivHint->Visible());
  EXPECT_EQ(Form_AboutScenario->L_AchivHintName->Caption(), Text("[Achievements.Achiv-2].Name"));
  EXPECT_EQ(Form_AboutScenario->L_AchivHintStatus->Caption(), Text("[Common_Strings].AchivNoTake"));
  Form_AboutScenario->Icon_AchievementMouseLeave(Form_AboutScenario->Icon_Achievement[1]);
  EXPECT_FALSE(Form_AboutScenario->P_AchivHint->Visible());
  // Checked last so that it covers the pictures loaded by everything above.
  EXPECT_FALSE(fMain->ErrorVisible()) << "every picture exists";
}

TEST_F(InformationScreensTest, AnAchievementCountOutOfRangeIsReportedAndKeptWithin) {
  struct TCase {
    bool Achievements;
    std::int32_t Count, Shown;
    bool Reported;
  };
  // Counts from 0 to 16 pass unchanged, 40 is cut to 16 and -3 raised to 0, both with a report.
  // With achievements off the result is 0 and even 40 is not reported, so the switch is decided
  // before the range.
  const TCase cases[] = {{true, 5, 5, false},  {false, 5, 0, false}, {true, 16, 16, false},
                         {true, 40, 16, true}, {true, -3, 0, true},  {false, 40, 0, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Achievements << " " << c.Count);
    EXPECT_EQ(ShownAchievementsCount(c.Achievements, c.Count), c.Shown);
    Pump(2);
    EXPECT_EQ(fMain->ErrorVisible(), c.Reported);
    // Closed before the next case, or the error raised for -3 would still be visible when the last
    // case expects none.
    if (fMain->ErrorVisible()) fMain->ErrorClose();
  }
}

}  // namespace
