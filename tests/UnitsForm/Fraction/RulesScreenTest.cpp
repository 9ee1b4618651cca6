// The doctrines screen: which of the twenty buttons may be chosen and which show as adopted,
// their hints, and the adoption through the event with its refusals.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsForm/Fraction/RulesForm.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

// Checks the doctrines screen against the player's own state: RuleChoice gives the expected answer
// for a level and branch, and the buttons' enabled flags and pictures must agree with it. SetRules
// writes a state directly, Inicialization then brings it onto the screen, and a click runs through
// the confirmation to the adoption or its refusal. The form is a global that the helpers reach by
// level and branch, both counted from 1. State set through Change has to come before the
// Inicialization that is meant to show it.
class RulesScreenTest : public TFractionScreensTest {
protected:
  // The wardens' ideology allows the branches 1, 2 and 3 on level 1.
  void SetUp() override { BeginGame("jorv", "vurnbasin", "wardens"); }

  // Writes one branch per level without going through a click, so a test can set up combinations
  // the buttons would not offer, such as {2, 1, 1, 3}. Level 1 is at index 0.
  void SetRules(const std::array<std::int32_t, 4>& ABranches) {
    Change([&] {
      for (std::int32_t level = 1; level <= 4; ++level) Player().SetRule(level, ABranches[level - 1]);
    });
  }
  // The buttons lie level by level, five branches each: level 2, branch 2 is index (2 - 1) * 5 + 2
  // - 1 = 6, while its Tag counts from 1 and is 7.
  static TCGButton& Button(std::int32_t ALevel, std::int32_t ABranch) {
    return *Form_FractionRules->Logo_Rules.at(static_cast<std::size_t>((ALevel - 1) * 5 + ABranch - 1));
  }
  // Whether APicture draws the picture file ":active:\" + AFile.
  static bool Shows(TCGBilboard* APicture, const std::string& AFile) {
    // A null picture or one of another kind fails the cast and counts as not shown. The comparison
    // is of textures from the cache, not of file names.
    const auto* picture = dynamic_cast<TBilboardObject*>(APicture);
    return picture && picture->Texture() == GetTextureData(":active:\\" + AFile);
  }
  const TRuleInfo& Rule(std::int32_t ALevel, std::int32_t ABranch) { return Game().Scenario().Rules().Rule(ALevel, ABranch); }
};

TEST_F(RulesScreenTest, TheLevelOneRuleAndTheIdeologyDecideWhatMayBeChosen) {
  SetRules({2, 1, 1, 3});
  const bool allowedByIdeology[] = {true, true, true, false, false};
  for (std::int32_t level = 1; level <= 4; ++level)
    for (std::int32_t branch = 1; branch <= 5; ++branch) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", branch " << branch);
      const TRuleChoice choice = RuleChoice(Player(), level, branch);
      const std::int32_t adopted[] = {2, 1, 1, 3};
      EXPECT_EQ(choice.Adopted, adopted[level - 1] == branch);
      // Above level 1 only the branch adopted on level 1 is open, here 2. So branch 1 of level 2
      // is adopted yet disabled, and branch 2 of level 2 is enabled yet not adopted.
      EXPECT_EQ(choice.Enabled, level == 1 ? allowedByIdeology[branch - 1] : branch == 2);
    }
  Form_FractionRules->Inicialization();
  for (std::int32_t level = 1; level <= 4; ++level)
    for (std::int32_t branch = 1; branch <= 5; ++branch) {
      SCOPED_TRACE(testing::Message() << "button of level " << level << ", branch " << branch);
      const TRuleChoice choice = RuleChoice(Player(), level, branch);
      TCGButton& button = Button(level, branch);
      EXPECT_EQ(button.Tag(), (level - 1) * 5 + branch);
      EXPECT_EQ(button.Enabled(), choice.Enabled);
      const TRuleInfo& rule = Rule(level, branch);
      // Both pictures are checked whatever the button's state, so all four logos of a rule are
      // covered: adopted or not, crossed with enabled or disabled.
      EXPECT_TRUE(Shows(button.DefaultPicture(), choice.Adopted ? rule.LogoSelectedActive() : rule.LogoActive()));
      EXPECT_TRUE(Shows(button.DisabledPicture(), choice.Adopted ? rule.LogoSelected() : rule.LogoNonActive()));
    }
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_FractionRules->L_Cost), Game().Constants().BasedCostNewRule());
}

TEST_F(RulesScreenTest, HintsNameTheRuleAndALevelTwoRuleItsBranchsFirstRule) {
  Form_FractionRules->Inicialization();
  const std::string hint = Button(2, 2).Hint();
  EXPECT_EQ(hint, Rule(2, 2).Title() + "\r" + Player().GenerateDescription(Rule(2, 2), ", "));
  // Drops the title line. What is left is the description, whose first line must name the level 1
  // rule of the same branch.
  const std::string second = hint.substr(hint.find('\r') + 1);
  EXPECT_EQ(second.substr(0, second.find('\r')), FormatDataText(Text("[Common_Strings].StatsHint26"), Rule(1, 2).Title()));
  EXPECT_EQ(Button(2, 2).AutoHint(), Form_FractionRules->L_Hint2);
}

TEST_F(RulesScreenTest, AdoptingALevelOneRuleMovesTheChoosableBranchAndKeepsTheOtherChoices) {
  Change([&] { Player().SetResources(TFractionResources::frCommands, 50); });
  SetRules({1, 1, 1, 1});
  Form_FractionRules->Inicialization();
  // The answer has to be arranged before the click, because the click itself brings up the
  // confirmation.
  AnswerConfirmation(true);
  EXPECT_EQ(MessageOf([] { Form_FractionRules->Logo_RuleClick(&Button(1, 2)); }), "");
  EXPECT_EQ(Player().Rules(1), 2);
  EXPECT_EQ(Player().GetResources(TFractionResources::frCommands), 50 - Game().Constants().BasedCostNewRule());
  // The form is not initialised again here, so the click itself must have refreshed the buttons of
  // the higher levels.
  for (std::int32_t level = 2; level <= 4; ++level) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(Button(level, 2).Enabled());
    EXPECT_FALSE(Button(level, 1).Enabled());
    EXPECT_EQ(Player().Rules(level), 1) << "the choices of branch 1 stay";
    EXPECT_TRUE(Shows(Button(level, 1).DisabledPicture(), Rule(level, 1).LogoSelected()));
  }
}

TEST_F(RulesScreenTest, TheAdoptedRuleOrTooFewCommandsAreRefusedByTheEvent) {
  SetRules({1, 1, 1, 1});
  Form_FractionRules->Inicialization();
  struct TCase {
    std::int32_t Level, Branch, Commands;
    std::string Refusal;
  };
  // The first two rules are already adopted, and 50 commands rule out the price as the reason.
  // Branch 3 is open to this ideology, so there only the empty purse can refuse.
  const TCase cases[] = {{1, 1, 50, Text("[Form_Rules].Text1")},
                         {2, 1, 50, Text("[Form_Rules].Text1")},
                         {1, 3, 0, Text("[Common_Strings].NotEnoughCommands")}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Level << "/" << c.Branch);
    Change([&] { Player().SetResources(TFractionResources::frCommands, c.Commands); });
    AnswerConfirmation(true);
    EXPECT_EQ(MessageOf([&] { Form_FractionRules->Logo_RuleClick(&Button(c.Level, c.Branch)); }), c.Refusal);
    EXPECT_EQ(Player().RuleBranches(), (std::array<std::int32_t, 4>{1, 1, 1, 1}));
  }
}

TEST_F(RulesScreenTest, AClickWhileReadOnlyAsksNothingAndBackRefreshesTheStatistics) {
  Form_FractionRules->Inicialization();
  bool asked = false;
  // If the confirmation did open, this would note it and close it again, so the test fails on the
  // flag instead of leaving a window up.
  WhenShown(Window_Dlg, [&] {
    asked = true;
    Window_Dlg->BTN_BackClick(nullptr);
  });
  Lobby().LockPlayer();
  Form_FractionRules->Logo_RuleClick(&Button(1, 2));
  // Lets queued work run while the lock still holds, so a late confirmation would be noticed too.
  Pump(3);
  Lobby().UnlockPlayer();
  EXPECT_FALSE(asked);
  EXPECT_EQ(Player().Rules(1), 1);

  // A change made elsewhere shows on the statistics once the doctrines screen is left.
  Form_MoreInfo->Inicialization();
  Change([&] { Player().SetAdvisor(Game().Scenario().GetAdvisorByName("mira")); });
  // Queued first because ShowModal returns only once the form is closed.
  AtNextPass([] { Form_FractionRules->BTN_BackClick(nullptr); });
  Form_FractionRules->ShowModal(true);
  EXPECT_FALSE(fMain->DialogOpened(Form_FractionRules));
  EXPECT_EQ(Form_MoreInfo->L_Stats[0]->Caption(), FormatDataText(Text("[Common_Strings].StatsHint1"), Player().BonusSpy()));
}

}  // namespace
